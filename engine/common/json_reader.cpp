/*
 * Parses JSON text into nlohmann values while enforcing limits on nesting depth, members per
 * object and file size. The library's event parser drives BoundedBuilder, which adds each value to
 * the tree as it arrives and stops the parse by returning false. A stack of open containers says
 * where the next value belongs, and for objects key() prepares the slot that the value then fills.
 * The public readers differ in the JSON type they build and in whether the text comes from memory
 * or from a file, and they report failure as an empty optional with an optional JsonProblem.
 */
#include "common/json_reader.h"

#include <fstream>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/atomic_file.h"

namespace kovela {

namespace {

// Below this many keys a linear search is cheaper than a hash index.
constexpr std::size_t kIndexFrom = 16;

// Builds the value from the parser's events (the parser itself keeps its
// nesting on the heap). Refusing an event ends the parse at once.
template <typename Json>
class BoundedBuilder {
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;
    using object_t = typename Json::object_t;

    // Both arguments are kept by reference and must outlive the builder.
    BoundedBuilder(Json& root, const JsonLimits& limits) : m_root(root), m_limits(limits) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
    bool string(string_t& v) { return put(Json(std::move(v))); }
    bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Finds or creates the member and points `m_slot` at it; the value event that follows fills
    // it. A repeated key reuses its first slot, so {"a":1,"a":2} yields a = 2 and counts as one
    // member.
    bool key(string_t& k) {
        Frame& f = m_stack.back();
        object_t& obj = f.container->template get_ref<object_t&>();
        if constexpr (requires { typename object_t::Container; }) {  // ordered_map: a vector underneath
            using Container = typename object_t::Container;
            // Works on the vector beneath ordered_map, whose own emplace would search all keys
            // linearly again on each insertion.
            Container& items = obj;
            if (Json* existing = findKey(f, items, k)) {
                m_slot = existing;
                return true;
            }
            if (!roomFor(items.size())) return false;
            // Must come before the append: `k` is still intact, and the current size is the
            // position the new member will take.
            if (f.index) f.index->emplace(k, items.size());
            items.emplace_back(std::move(k), Json());
            m_slot = &items.back().second;
        } else {
            // The sorted map has a fast lookup of its own and needs no index.
            auto it = obj.find(k);
            if (it == obj.end()) {
                if (!roomFor(obj.size())) return false;
                it = obj.emplace(std::move(k), Json()).first;
            }
            m_slot = &it->second;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // Keeps a problem that is already recorded, so a limit's message is not replaced by a
        // syntax message.
        if (m_problem.text.empty()) m_problem = {JsonProblem::Kind::Syntax, std::string("JSON 格式错误：") + e.what()};
        return false;
    }

    const JsonProblem& problem() const { return m_problem; }

private:
    struct Frame {
        // Points into the parent's storage. It stays valid because the parent gains no members or
        // elements until this container is closed and its frame popped.
        Json* container;
        // Null until findKey needs it; holds positions, not pointers, since the vector moves its
        // items as it grows.
        std::unique_ptr<std::unordered_map<string_t, std::size_t>> index;
    };

    // Scans linearly while the object has fewer than 16 members. The first lookup that finds 16 of
    // them builds the index from those already stored, and from then on key() adds each new
    // member, so the index stays complete.
    template <typename Container>
    Json* findKey(Frame& f, Container& items, const string_t& k) {
        if (!f.index) {
            if (items.size() < kIndexFrom) {
                for (auto& item : items)
                    if (item.first == k) return &item.second;
                return nullptr;
            }
            f.index = std::make_unique<std::unordered_map<string_t, std::size_t>>();
            for (std::size_t i = 0; i < items.size(); ++i) f.index->emplace(items[i].first, i);
        }
        auto it = f.index->find(k);
        return it == f.index->end() ? nullptr : &items[it->second].second;
    }

    bool roomFor(std::size_t members) {
        // `members` is the count before the new one is added: with a limit of 3, sizes 0 to 2 pass
        // and the fourth distinct key is refused.
        if (members < m_limits.maxMembers) return true;
        m_problem = {JsonProblem::Kind::TooManyMembers,
                     "JSON 对象的成员超过 " + std::to_string(m_limits.maxMembers) + " 个"};
        return false;
    }

    // Places a finished value where the parser is: the root, the end of the
    // open array, or the slot of the last key.
    Json* place(Json&& v) {
        // No container is open, so this is the top-level value, be it a scalar or the outermost
        // container.
        if (m_stack.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Json* top = m_stack.back().container;
        if (top->is_array()) {
            auto& arr = top->template get_ref<typename Json::array_t&>();
            arr.push_back(std::move(v));
            return &arr.back();
        }
        *m_slot = std::move(v);
        // Usable once per key: a nested object moves `m_slot` to its own members, and the next key
        // of the outer object sets it anew.
        return m_slot;
    }

    bool put(Json&& v) {
        place(std::move(v));
        return true;
    }

    bool open(Json&& v) {
        // Checked before the container is placed. With a limit of 2, "[[1]]" passes, while in
        // "[[[1]]]" the third bracket finds two open frames and is refused.
        if (static_cast<int>(m_stack.size()) >= m_limits.maxDepth) {
            m_problem = {JsonProblem::Kind::TooDeep, "JSON 嵌套超过 " + std::to_string(m_limits.maxDepth) + " 层"};
            return false;
        }
        // Stores the address of the placed container, not of the argument, so later events fill
        // the tree itself.
        m_stack.push_back(Frame{place(std::move(v)), nullptr});
        return true;
    }

    bool close() {
        m_stack.pop_back();
        return true;
    }

    Json& m_root;
    const JsonLimits& m_limits;
    std::vector<Frame> m_stack;
    Json* m_slot = nullptr;
    JsonProblem m_problem;
};

template <typename Json>
std::optional<Json> readBounded(std::string_view text, JsonProblem* problem, const JsonLimits& limits) {
    Json root;
    BoundedBuilder<Json> builder(root, limits);
    bool ok = false;
    try {
        // The last argument asks for strict parsing: anything but whitespace after the value is an
        // error.
        ok = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true);
    } catch (const std::exception& e) {
        // The parser reports through parse_error; what is left is running out of memory.
        if (problem) *problem = {JsonProblem::Kind::Unreadable, std::string("JSON 无法读取：") + e.what()};
        return std::nullopt;
    }
    if (!ok) {
        if (problem) {
            *problem = builder.problem();
            // Callers may rely on a failure carrying some text, even when the builder recorded
            // none.
            if (problem->text.empty()) problem->text = "JSON 格式错误";
        }
        return std::nullopt;
    }
    return root;
}

}  // namespace

// Builds the ordered type, whose members keep the order they have in the text.
std::optional<ojson> readJson(std::string_view text, JsonProblem* problem, const JsonLimits& limits) {
    return readBounded<ojson>(text, problem, limits);
}

// Same limits and errors as readJson, but the plain type sorts members by key, so the order in the
// text is lost.
std::optional<nlohmann::json> readPlainJson(std::string_view text, JsonProblem* problem, const JsonLimits& limits) {
    return readBounded<nlohmann::json>(text, problem, limits);
}

std::optional<ojson> readJsonFile(const std::filesystem::path& file, JsonProblem* problem, std::size_t maxBytes,
                                  const JsonLimits& limits) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (problem) *problem = {JsonProblem::Kind::Unreadable, "文件无法读取"};
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    // The size is taken first so that an oversized file is refused before memory is set aside for
    // it. A failed seek or tell gives -1, which must be caught before the cast to an unsigned
    // type.
    const std::streamoff size = in.tellg();
    if (size < 0) {
        if (problem) *problem = {JsonProblem::Kind::Unreadable, "文件无法读取"};
        return std::nullopt;
    }
    // A file of exactly `maxBytes` is still accepted.
    if (static_cast<std::size_t>(size) > maxBytes) {
        if (problem) *problem = {JsonProblem::Kind::TooLarge, "文件超过 " + std::to_string(maxBytes / (1024 * 1024)) + " MB"};
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    // Fails on a short read too, for instance when the file shrank after it was measured, so a
    // truncated text is not parsed.
    if (!in.read(bytes.data(), size)) {
        if (problem) *problem = {JsonProblem::Kind::Unreadable, "文件无法读取"};
        return std::nullopt;
    }
    return readJson(bytes, problem, limits);
}

}  // namespace kovela
