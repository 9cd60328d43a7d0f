/*
 * Packs in-memory bytes and files from disk into one zip, built at a temporary path and committed
 * only after libzip has closed it, so a failure at any step throws before the commit.
 */
#include "server/diagnostic_bundle.h"

#include <zip.h>

#include <stdexcept>

#include "common/atomic_file.h"

namespace kovela::server {

void writeZip(const std::filesystem::path& target, const std::vector<BundleEntry>& entries) {
    AtomicFile out(target);
    int err = 0;
    // libzip takes UTF-8 file names on every platform.
    const std::string zipName = pathToUtf8(out.tempPath());
    zip_t* zip = zip_open(zipName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string reason = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw std::runtime_error("无法创建诊断包：" + reason);
    }
    // The reason is copied first because its text belongs to the archive, which zip_discard frees.
    auto fail = [&](const std::string& what) {
        std::string reason = zip_strerror(zip);
        zip_discard(zip);
        throw std::runtime_error(what + "：" + reason);
    };
    for (const auto& e : entries) {
        // Buffers stay alive until zip_close: `entries` outlives this function's work.
        zip_source_t* src = e.file.empty()
                                ? zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0)
                                : zip_source_file(zip, pathToUtf8(e.file).c_str(), 0, -1);
        if (!src) fail("无法读取 " + e.name);
        if (zip_file_add(zip, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over a source only when the add succeeds, so a refused one is
            // freed here.
            zip_source_free(src);
            fail("无法写入 " + e.name);
        }
    }
    // The sources are read and the zip written here; on failure the archive stays open, so fail
    // can still discard it.
    if (zip_close(zip) != 0) fail("诊断包写入失败");
    out.commit();
}

}  // namespace kovela::server
