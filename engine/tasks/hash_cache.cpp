/*
 * Keeps parsed records as one JSON file per key under a root folder and finds them again by
 * content. keyFor hashes the drawing's bytes, joins the hash with the options that shape the
 * result and hashes the joined text; lookup and store use that key as a file name. A caller works
 * out the key, tries lookup, and after a miss parses and calls store with the same key. Nothing
 * here deletes entries, so a changed option simply leads to another file.
 */
#include "tasks/hash_cache.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "common/atomic_file.h"
#include "common/json_reader.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The high half of each byte goes first: 0x3c gives "3", then "c", so a 32-byte digest becomes 64
// characters.
std::string hexOf(const unsigned char* digest, unsigned len) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xF]);
    }
    return out;
}

// Array order is kept, so the same templates in another order give another key. Invalid UTF-8 is
// replaced because dump would otherwise throw.
std::string templatesKey(const std::vector<TemplateRef>& refs) {
    ojson arr = ojson::array();
    for (const auto& t : refs) arr.push_back(ojson::array({t.name, t.config}));
    return arr.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

}  // namespace

std::string sha256Hex(const std::string& bytes) {
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1)
        throw std::runtime_error("SHA-256 不可用");
    return hexOf(digest, len);
}

std::optional<std::string> sha256OfFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> buf(1 << 16);
    // A short last read puts the stream in a failed state, yet gcount still tells how many bytes
    // arrived, and they are hashed before the loop ends. A file of 70000 bytes takes one read of
    // 65536 and one of 4464.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(in.gcount())) != 1)
            return std::nullopt;
    }
    // End of file ends the loop as well, so only bad() marks a read error; without this test the
    // hash of a partly read file could pass for the whole.
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return std::nullopt;
    return hexOf(digest, len);
}

HashCache::HashCache(fs::path root, std::string engineVersion)
    : m_root(std::move(root)), m_version(std::move(engineVersion)) {}

std::optional<std::string> HashCache::keyFor(const std::string& path, const ParseOptions& o) const {
    auto content = sha256OfFile(pathFromUtf8(path));
    if (!content) return std::nullopt;
    // JSON dumps escape line breaks inside strings, so the newlines keep the dumped parts apart.
    // An option that changes the parse result must be added here, or records made under its old
    // value would be served.
    std::string material = *content + "\n" + m_version + "\n" + (o.enableBom ? "bom" : "nobom") + "\n" +
                           templatesKey(o.titleTemplates) + "\n" + templatesKey(o.dxfBomTemplates) + "\n" +
                           templatesKey(o.pdfBomTemplates) + "\n" + templatesKey(o.ocrTemplates) + "\n" +
                           o.synonyms.dump(-1, ' ', false, ojson::error_handler_t::replace);
    return sha256Hex(material);
}

std::optional<std::vector<Record>> HashCache::lookup(const std::string& key, const std::string& path) const {
    auto read = readJsonFile(m_root / (key + ".json"));
    if (!read) return std::nullopt;
    ojson& j = *read;
    if (!j.is_object() || !j.contains("records") || !j["records"].is_array()) return std::nullopt;
    std::vector<Record> out;
    try {
        for (const auto& r : j["records"]) out.push_back(recordFromJson(r));
    } catch (const std::exception&) {
        return std::nullopt;  // a damaged entry is a miss, and is overwritten after parsing
    }
    std::string fileName = pathToUtf8(pathFromUtf8(path).filename());
    // The stored path, name and status describe the drawing parsed first, perhaps in another
    // folder, so this call's values replace them.
    for (auto& r : out) {
        r.status = "cached";
        r.file = path;
        r.fileName = fileName;
    }
    return out;
}

void HashCache::store(const std::string& key, const std::vector<Record>& records) const {
    fs::create_directories(m_root);
    ojson arr = ojson::array();
    for (const auto& r : records) arr.push_back(toJson(r));
    ojson j;
    j["records"] = std::move(arr);
    // Not waited onto the disk (one entry per parsed file): an entry a power
    // loss empties is a miss, and is written again after parsing.
    writeFileAtomic(m_root / (key + ".json"), j.dump(-1, ' ', false, ojson::error_handler_t::replace),
                    WriteDurability::Unsynced);
}

}  // namespace kovela
