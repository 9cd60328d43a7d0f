/*
 * Turns JSON parser events into an EntitiesReply without building a value tree. Reader keeps one
 * context per open container, so a value is placed by the top context and the last key seen; what
 * it does not recognise runs under Skip and is dropped. Where a text form would need the tree, the
 * parse stops and the caller gets none. Otherwise readEntitiesReply hands the bounds and the still
 * y-up entities to PreviewData::fromParts, which flips them at the end, because the keys may come
 * in any order.
 */
#include "preview_reply_reader.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "json_read.h"

namespace kovela {

namespace {

using Json = nlohmann::json;

// Interned entity kinds: a reply repeats five words hundreds of thousands of
// times, and equal QStrings can share one buffer.
QString kindText(const std::string& s) {
    // Comparing lengths first makes most mismatches cheap; returning k instead of a new string is
    // what shares the buffer.
    for (const QString& k : previewEntityKinds())
        if (s.size() == std::size_t(k.size()) && QLatin1String(s.data(), qsizetype(s.size())) == k) return k;
    return QString::fromStdString(s);
}

// Holds the state of one parse; nothing resets it, so a new reply needs a new instance. For
// {"entities":[{"coords":[1,2]}]} the stack grows through Top, Entities, Entity and Coords, and 1
// and 2 land in the last entity's coords.
class Reader : public nlohmann::json_sax<Json> {
public:
    EntitiesReply reply;
    // None means missing or null, for which fromParts uses 0, 0, 100, 100; an empty list means
    // present without numbers, which makes it throw.
    std::optional<QList<double>> bounds;
    QList<PreviewEntityData> entities;
    // Set by open() when an array or object stands where text is expected; readEntitiesReply then
    // discards what was gathered.
    bool leftToTree = false;

    bool null() override { return scalar(Scalar::Null, 0, nullptr); }
    bool boolean(bool v) override { return scalar(Scalar::Bool, v ? 1 : 0, nullptr); }
    bool number_integer(number_integer_t v) override { return scalar(Scalar::Number, double(v), nullptr); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Scalar::Number, double(v), nullptr); }
    bool number_float(number_float_t v, const string_t&) override { return scalar(Scalar::Number, v, nullptr); }
    bool string(string_t& v) override { return scalar(Scalar::String, 0, &v); }
    bool binary(binary_t&) override { return true; }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        m_key = keyOf(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    bool topIsObject() const { return m_sawTop; }

private:
    enum class Ctx { Top, Bounds, Entities, Entity, Coords, Skip };
    enum class Key { Other, Success, Error, Bounds, Entities, Type, Coords, Text };
    enum class Scalar { Null, Bool, Number, String };

    static Key keyOf(const std::string& k) {
        if (k == "type") return Key::Type;
        if (k == "coords") return Key::Coords;
        if (k == "text") return Key::Text;
        if (k == "success") return Key::Success;
        if (k == "error") return Key::Error;
        if (k == "bounds") return Key::Bounds;
        if (k == "entities") return Key::Entities;
        return Key::Other;
    }

    Ctx current() const { return m_stack.empty() ? Ctx::Skip : m_stack.back(); }

    // Pushes one context per container, Skip included, so that close() can pop without knowing
    // what it closes. A false return aborts the parse.
    bool open(bool object) {
        if (m_stack.empty() && !m_sawTop) {
            m_sawTop = object;
            m_stack.push_back(object ? Ctx::Top : Ctx::Skip);
            return true;
        }
        Ctx next = Ctx::Skip;
        switch (current()) {
        case Ctx::Top:
            if (m_key == Key::Bounds) {
                bounds = QList<double>();  // present: an object counts as no numbers
                if (!object) next = Ctx::Bounds;
            } else if (m_key == Key::Entities) {
                if (!object) next = Ctx::Entities;
            } else if (m_key == Key::Error) {
                leftToTree = true;
            }
            break;
        case Ctx::Entities:
            // Every item is an entity; one that is not an object has only defaults.
            entities.append(PreviewEntityData());
            if (object) next = Ctx::Entity;
            break;
        case Ctx::Entity:
            if (m_key == Key::Coords) {
                // Cleared so that a repeated "coords" key keeps its last value.
                entities.last().coords.clear();
                if (!object) next = Ctx::Coords;
            } else if (m_key == Key::Type || m_key == Key::Text) {
                leftToTree = true;
            }
            break;
        default: break;
        }
        m_stack.push_back(next);
        m_key = Key::Other;
        return !leftToTree;
    }

    bool close() {
        if (!m_stack.empty()) m_stack.pop_back();
        m_key = Key::Other;
        return true;
    }

    bool scalar(Scalar kind, double number, std::string* text) {
        const Ctx ctx = current();
        // A key applies to one value, so it is taken and reset here before the value is placed.
        const Key key = m_key;
        m_key = Key::Other;
        switch (ctx) {
        case Ctx::Top:
            if (key == Key::Success) {
                // Just the literal false refuses: 0, null or "false" leave the reply accepted.
                reply.refused = kind == Scalar::Bool && number == 0;
            } else if (key == Key::Error) {
                reply.error = kind == Scalar::Null ? std::nullopt : std::optional<QString>(textOf(kind, number, text));
            } else if (key == Key::Bounds) {
                if (kind == Scalar::Null) bounds.reset();
                else bounds = QList<double>();
            } else if (key == Key::Entities) {
                // not a list: no entities
            }
            break;
        // open() sets the optional before entering this context, so the dereference holds.
        // Non-numbers are left out and later ones move up: [0,"a",5] gives 0, 5.
        case Ctx::Bounds:
            if (kind == Scalar::Number) bounds->append(number);
            break;
        case Ctx::Coords:
            if (kind == Scalar::Number) entities.last().coords.append(number);
            break;
        case Ctx::Entities:
            entities.append(PreviewEntityData());
            break;
        case Ctx::Entity: {
            PreviewEntityData& e = entities.last();
            if (key == Key::Type) e.type = kind == Scalar::Null ? QStringLiteral("line")
                                         : kind == Scalar::String ? kindText(*text) : textOf(kind, number, text);
            else if (key == Key::Text) e.text = kind == Scalar::Null ? QString() : textOf(kind, number, text);
            else if (key == Key::Coords) e.coords.clear();
            break;
        }
        default: break;
        }
        return true;
    }

    static QString textOf(Scalar kind, double number, const std::string* text) {
        switch (kind) {
        case Scalar::String: return QString::fromUtf8(text->data(), qsizetype(text->size()));
        case Scalar::Bool: return number != 0 ? QStringLiteral("true") : QStringLiteral("false");
        case Scalar::Number: return json::numberText(number);  // as jsonValueText gives it
        default: return QString();
        }
    }

    std::vector<Ctx> m_stack;
    Key m_key = Key::Other;
    bool m_sawTop = false;
};

}  // namespace

std::optional<EntitiesReply> readEntitiesReply(const QByteArray& utf8) {
    Reader reader;
    const bool ok = Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &reader);
    // sax_parse gives false for malformed input and for trailing bytes; whatever was read until
    // then is dropped.
    if (reader.leftToTree || !ok || !reader.topIsObject()) return std::nullopt;
    EntitiesReply out = std::move(reader.reply);
    // A refused reply skips this step, so its absent or short bounds cannot throw.
    if (!out.refused) out.data = PreviewData::fromParts(std::move(reader.bounds), std::move(reader.entities));
    return out;
}

}  // namespace kovela
