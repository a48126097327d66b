#pragma once
#include <QByteArray>

class DataSet;

// A dataset handed whole to the report library: every field and every
// record, as ASCII JSON text (other characters as \uXXXX escapes)
//   {"fields":[{"name":"ID","type":"Integer","size":0,"label":"ID"},...],
//    "rows":[[1,"text",...],...]}
// Field types are those of FieldType ("String", "Integer", "DateTime"...);
// null is null, dates and times are ISO texts ("2024-03-15",
// "08:30:00.000", "2024-03-15T08:30:00.000"), blobs base64 texts. The
// dataset comes back to its row.
QByteArray DataPacket(DataSet *dataSet);
