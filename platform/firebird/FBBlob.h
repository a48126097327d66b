#pragma once
#include <QByteArray>
#include <QMetaType>

#include <ibase.h>

class FBDatabase;
class FBTransaction;

// A blob's identifier as a value: what a blob column holds and what a blob
// parameter takes when an existing blob is to be reused.
struct FBBlobId
{
    ISC_QUAD quad{};
    bool operator==(const FBBlobId &other) const
    {
        return quad.gds_quad_high == other.quad.gds_quad_high && quad.gds_quad_low == other.quad.gds_quad_low;
    }
};
Q_DECLARE_METATYPE(FBBlobId)

// Reading and writing whole blobs in a transaction.
namespace FBBlob {
QByteArray read(FBDatabase &database, FBTransaction &transaction, const FBBlobId &id);
// Writes a new blob and returns its identifier, to be bound to a parameter
// in the same transaction.
FBBlobId create(FBDatabase &database, FBTransaction &transaction, const QByteArray &data);
} // namespace FBBlob
