#pragma once
#include <QByteArray>

class QIODevice;

// Writes all bytes to the device or raises ReportError naming its file.
void WriteReportBytes(QIODevice &out, const QByteArray &bytes);
