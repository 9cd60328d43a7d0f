#pragma once
// What the readers of engine replies and stored settings share: the failure
// of a member of the wrong kind, members read strictly, numbers in their text
// form; and the little the writers of JSON bodies share.
#include <QList>
#include <QString>
#include <stdexcept>
#include <string>

#include "ojson.h"

namespace kovela {

class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const QString& key)
        : std::runtime_error(("字段类型错误: " + key).toStdString()) {}
};

namespace json {

// A JSON number as text: whole numbers without a fraction, others in the
// shortest form that reads back as the same double (0.1 -> "0.1").
QString numberText(double d);

// The member `key` of an object; null when it is missing or `o` is no object.
const OJson& member(const OJson& o, const char* key);

// The text member `key`: `def` when it is missing or null; JsonTypeError when
// it is anything but a string.
QString strictText(const OJson& o, const char* key, const QString& def = {});
// The same for a number member and a boolean member.
double strictNumber(const OJson& o, const char* key, double def = 0);
bool strictBool(const OJson& o, const char* key, bool def);

// True only for the literal true.
bool isTrue(const OJson& v);

// What the writers of request bodies and stored records share: text as UTF-8
// and a list of numbers as a JSON array.
std::string utf8(const QString& s);
OJson numberArray(const QList<double>& values);

}  // namespace json
}  // namespace kovela
