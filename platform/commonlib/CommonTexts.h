#pragma once
#include <QString>
#include <QVariantList>

// Numbered texts of the system: messages, captions, status lines and the
// names and defaults of the database connection parameters. Texts that take
// arguments are printf-style formats ("%s", "%d") in the order their callers
// pass the values.

// The text of id; empty when the id has none.
QString GetStr(int id);

// Replaces the text of id for the rest of this process (the connection's
// default password after its owner changed it).
void SetStr(int id, const QString &text);

// Caption of information boxes.
QString GetInfoMsg();

// Every id that has a text of its own (the installation's connection
// defaults included), in ascending order.
QList<int> GetStrIds();

// A text's "%s" and "%d" filled in order with the values given ("%%" is a
// percent sign); a value missing for a placeholder leaves it empty.
QString FormatText(const QString &format, const QVariantList &values);
// The same for the text of id.
QString FormatStr(int id, const QVariantList &values);
