/*
 * Lists and unpacks zip and tar packages with libarchive, both through the same reader setup.
 * Unpacking runs on a detached thread that streams each member from a reader archive into a disk
 * writer, while the coroutine polls a shared flag. Failures travel as text: an empty result means
 * success. Status codes are compared with ARCHIVE_WARN, so mere warnings do not stop the work.
 */
#include "archive_extract.h"

#include <QDir>
#include <QFile>
#include <archive.h>
#include <archive_entry.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <qcoro/qcorotimer.h>
#include <thread>

namespace kovela {

namespace {

using ReadArchive = std::unique_ptr<archive, int (*)(archive*)>;

// Accepts two container formats but every compression filter, so a compressed tar opens as well.
// On failure `why` is filled and the pointer is null.
ReadArchive openForReading(const QString& package, QString* why) {
    ReadArchive reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_all(reader.get());
    const QByteArray name = QFile::encodeName(package);
    if (archive_read_open_filename(reader.get(), name.constData(), 1 << 16) != ARCHIVE_OK) {
        *why = QString::fromUtf8(archive_error_string(reader.get()));
        // The deleter is a plain function pointer, so even an empty result has to name one.
        return ReadArchive(nullptr, archive_read_free);
    }
    return reader;
}

// Prefers the UTF-8 form of the name and falls back to the raw bytes, read in the system's
// encoding, when libarchive cannot supply it.
QString entryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    return QString::fromLocal8Bit(archive_entry_pathname(entry));
}

// The reason libarchive gives, with the system's words for the errno behind it.
QString archiveFailure(archive* a, const QString& member) {
    QString text = member.isEmpty() ? QString() : member + QString::fromUtf8("：");
    const char* said = archive_error_string(a);
    text += said ? QString::fromUtf8(said) : QString::fromUtf8("unknown error");
    const int code = archive_errno(a);
    // Failures without a system error behind them carry a code that is not positive, and strerror
    // has nothing to say about those.
    if (code > 0) {
        const QString system = QString::fromLocal8Bit(std::strerror(code));
        // The system's words are added only when libarchive's message does not already contain
        // them.
        if (!text.contains(system)) text += QString::fromUtf8("（") + system + QString::fromUtf8("）");
    }
    return text;
}

// Copies one member's data; the empty text or the reason.
QString copyMemberData(archive* reader, archive* writer, const QString& member) {
    // The block belongs to the reader and lasts only until the next read, so it is written at
    // once. Passing the offset along keeps gaps in sparse files in place.
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(reader, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return {};
        // Worse results are lower numbers: ARCHIVE_WARN is -20, ARCHIVE_FAILED -25 and
        // ARCHIVE_FATAL -30. The end mark is positive and needs its own test.
        if (r < ARCHIVE_WARN) return archiveFailure(reader, member);
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) return archiveFailure(writer, member);
    }
}

// Stops at the first failure; members written before it stay on disk.
QString unpackNow(const QString& package, const QString& destination) {
    QString why;
    ReadArchive reader = openForReading(package, &why);
    if (!reader) return why;
    std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_disk_new(), archive_write_free);
    // Restores times and permissions, and removes an existing file before writing its replacement.
    // The flag that refuses absolute names cannot join these, because every name is made absolute
    // below.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_UNLINK);
    const QString root = QDir(destination).absolutePath() + QLatin1Char('/');
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return archiveFailure(reader.get(), {});
        const QString member = entryName(entry);
        // Names are taken below the destination; the lister has already refused
        // absolute names and ".." steps, and libarchive refuses them again.
        archive_entry_update_pathname_utf8(entry, (root + member).toUtf8().constData());
        // A hard link names its target as another member of the archive, so the target needs the
        // same prefix; otherwise it would be looked up from the working directory.
        if (const char* link = archive_entry_hardlink_utf8(entry))
            archive_entry_update_hardlink_utf8(entry, (root + QString::fromUtf8(link)).toUtf8().constData());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) return archiveFailure(writer.get(), member);
        // Some streamed members do not state their size in the header. Size 0 then means unknown,
        // and the data must still be read.
        if (archive_entry_size(entry) > 0 || !archive_entry_size_is_set(entry)) {
            const QString failed = copyMemberData(reader.get(), writer.get(), member);
            if (!failed.isEmpty()) return failed;
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) return archiveFailure(writer.get(), member);
    }
    // Closing writes the deferred permissions and times; a full disk can show only here.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN) return archiveFailure(writer.get(), {});
    return {};
}

}  // namespace

// Walks the whole package, so it costs a full pass. Names keep archive order and duplicates; one
// bad member discards the list gathered so far.
std::optional<QStringList> archiveMembers(const QString& package, QString* why) {
    ReadArchive reader = openForReading(package, why);
    if (!reader) return std::nullopt;
    QStringList names;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) return names;
        if (r < ARCHIVE_WARN) {
            *why = archiveFailure(reader.get(), {});
            return std::nullopt;
        }
        names << entryName(entry);
        // Reading past the data also finds a member cut short.
        if (archive_read_data_skip(reader.get()) < ARCHIVE_WARN) {
            *why = archiveFailure(reader.get(), names.last());
            return std::nullopt;
        }
    }
}

// The parameters are taken by value because the coroutine outlives the call expression, and
// references could dangle once it suspends.
QCoro::Task<QString> unpackArchive(QString package, QString destination) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<QString>();
    std::thread worker([package, destination, done, result] {
        *result = unpackNow(package, destination);
        // Set last: the atomic store publishes the finished text, so the coroutine may read it
        // without a lock once it sees true. Polling notices this about 20 ms later at worst while
        // the event loop is free.
        done->store(true);
    });
    // The worker owns copies of everything it touches, so it may outlive this
    // coroutine; the loop keeps drawing meanwhile.
    worker.detach();
    while (!done->load()) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return *result;
}

}  // namespace kovela
