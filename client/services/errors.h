#pragma once
// Failures of the engine link. Every failure carries a user-facing text.
#include <QString>
#include <exception>

namespace kovela {

class KovelaError : public std::exception {
public:
    explicit KovelaError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// An engine reply with a status other than 200.
class StateException : public KovelaError {
public:
    explicit StateException(QString detail) : KovelaError(detail), detail(std::move(detail)) {}
    QString detail;
};

class TimeoutError : public KovelaError { using KovelaError::KovelaError; };
class TransportError : public KovelaError { using KovelaError::KovelaError; };
class MalformedReplyError : public KovelaError { using KovelaError::KovelaError; };
class EngineStartError : public KovelaError { using KovelaError::KovelaError; };

// The text of any failure, as shown after a prefix such as "导出失败：".
QString errorText(const std::exception& e);

}  // namespace kovela
