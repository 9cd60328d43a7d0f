/*
 * Loads the entries of a zip archive into memory, lets callers replace, add or remove them by
 * name, and writes a new archive. m_parts holds the bytes and m_order the sequence; set() and
 * remove() change both together, so each name in one is also in the other. The source archive is
 * closed once read() returns, so the package can be written without it.
 */
#include "xlsx_package.h"

#include <zip.h>

#include <algorithm>

#include "common/atomic_file.h"
#include "export_options.h"

namespace kovela {

namespace {

constexpr zip_uint64_t kMaxPartBytes = 512ull * 1024 * 1024;  // refuse zip bombs posing as templates

}  // namespace

XlsxPackage XlsxPackage::read(const std::filesystem::path& file) {
    const std::string name = pathToUtf8(file);
    int err = 0;
    zip_t* za = zip_open(name.c_str(), ZIP_RDONLY, &err);
    if (!za) throw ExportError("无法打开 Excel 模板文件：" + name);
    XlsxPackage pkg;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // The size is checked before the buffer is allocated, since it comes from the archive
        // itself. An entry that reports no size is refused as well.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kMaxPartBytes) {
            zip_close(za);
            throw ExportError("Excel 模板文件已损坏：" + name);
        }
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        const zip_int64_t got = f ? zip_fread(f, bytes.data(), st.size) : -1;
        if (f) zip_fclose(f);
        // A failed open (-1) and a short read both end here, so a part is either complete or the
        // whole load fails.
        if (got != static_cast<zip_int64_t>(st.size)) {
            zip_close(za);
            throw ExportError("Excel 模板文件已损坏：" + name);
        }
        const std::string part = st.name;
        if (!part.empty() && part.back() != '/') pkg.set(part, std::move(bytes));  // folders are implied
    }
    // Nothing was changed, so the archive is released without any attempt to write it.
    zip_discard(za);
    return pkg;
}

const std::string& XlsxPackage::get(const std::string& part) const {
    auto it = m_parts.find(part);
    if (it == m_parts.end()) throw ExportError("Excel 模板缺少部件 " + part);
    return it->second;
}

void XlsxPackage::set(const std::string& part, std::string bytes) {
    // Replacing a part keeps its old place in the order; only a new name goes to the end.
    auto [it, fresh] = m_parts.insert_or_assign(part, std::move(bytes));
    if (fresh) m_order.push_back(part);
}

void XlsxPackage::remove(const std::string& part) {
    // The name is looked up only if a part was really erased, so find() has a match and erase()
    // gets a valid iterator.
    if (m_parts.erase(part)) m_order.erase(std::find(m_order.begin(), m_order.end(), part));
}

void XlsxPackage::write(const std::filesystem::path& file) const {
    const std::string name = pathToUtf8(file);
    int err = 0;
    zip_t* za = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) throw ExportError("无法写入导出文件：" + name);
    std::vector<std::string> order;
    if (has("[Content_Types].xml")) order.push_back("[Content_Types].xml");
    for (const auto& part : m_order)
        if (part != "[Content_Types].xml") order.push_back(part);
    for (const auto& part : order) {
        const std::string& bytes = m_parts.at(part);
        // The buffers live in m_parts until zip_close has read them.
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!src || zip_file_add(za, part.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over the source only when adding succeeds; after a failure it
            // still belongs to this code.
            if (src) zip_source_free(src);
            zip_discard(za);
            throw ExportError("写入 Excel 文件失败：" + name);
        }
    }
    // libzip writes the file here, not while parts are added. When this fails the archive stays
    // open, so the reason can be read before it is discarded.
    if (zip_close(za) != 0) {
        const std::string reason = zip_strerror(za);
        zip_discard(za);
        throw ExportError("写入 Excel 文件失败：" + name + "（" + reason + "）");
    }
}

}  // namespace kovela
