#pragma once
// Reading and unpacking zip and tar packages inside the client (libarchive), so
// that installing needs no unpacking program on the machine.
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kovela {

// The member names of an archive as written in it; none when it cannot be read,
// with the reason in `why`.
std::optional<QStringList> archiveMembers(const QString& package, QString* why);

// Unpacks every member under `destination` (which must exist), replacing files
// of the same name; members that climb out with ".." or through a link are refused.
// Runs on a worker thread while the caller's event loop goes on. Gives the empty
// text on success, else the reason (the member and the system's words).
QCoro::Task<QString> unpackArchive(QString package, QString destination);

}  // namespace kovela
