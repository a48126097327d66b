/*
 * Reads and writes whole blobs piece by piece through the client library. Both directions open a
 * handle in the given transaction, move the data and close explicitly, so that an error at closing
 * is thrown; an earlier exception leaves the handle to its guard, which cancels the blob.
 */
#include "FBBlob.h"

#include "EFBError.h"
#include "FBDatabase.h"
#include "FBTransaction.h"

namespace {

// Closes the blob handle on every way out, so that a failed read or write
// leaves nothing open in the transaction.
class BlobHandle
{
public:
    ~BlobHandle()
    {
        if (handle) {
            ISC_STATUS_ARRAY status;
            isc_cancel_blob(status, &handle);
        }
    }
    void close()
    {
        ISC_STATUS_ARRAY status;
        isc_close_blob(status, &handle);
        // On a throw the handle is not yet cleared here, so the destructor can still cancel it.
        EFBError::check(status);
        handle = 0;
    }
    isc_blob_handle handle = 0;
};

// Must fit the unsigned short that carries a segment's length.
const int segmentSize = 32 * 1024;

} // namespace

QByteArray FBBlob::read(FBDatabase &database, FBTransaction &transaction, const FBBlobId &id)
{
    ISC_STATUS_ARRAY status;
    BlobHandle blob;
    ISC_QUAD quad = id.quad;
    isc_open_blob2(status, database.handle(), transaction.handle(), &blob.handle, &quad, 0, nullptr);
    EFBError::check(status);
    QByteArray data;
    char segment[segmentSize];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS result = isc_get_segment(status, &blob.handle, &length, sizeof segment, segment);
        if (result == isc_segstr_eof)
            break;
        // isc_segment is no failure: the buffer took only part of a segment, and the next call
        // continues it.
        if (result != 0 && result != isc_segment)
            EFBError::check(status);
        data.append(segment, length);
    }
    blob.close();
    return data;
}

FBBlobId FBBlob::create(FBDatabase &database, FBTransaction &transaction, const QByteArray &data)
{
    transaction.ensureStarted();
    ISC_STATUS_ARRAY status;
    BlobHandle blob;
    FBBlobId id;
    isc_create_blob2(status, database.handle(), transaction.handle(), &blob.handle, &id.quad, 0, nullptr);
    EFBError::check(status);
    // 70000 bytes go as 32768, 32768 and 4464; empty data skips the loop and yields an empty blob.
    for (qsizetype offset = 0; offset < data.size(); offset += segmentSize) {
        const auto length = static_cast<unsigned short>(qMin<qsizetype>(segmentSize, data.size() - offset));
        isc_put_segment(status, &blob.handle, length, data.constData() + offset);
        EFBError::check(status);
    }
    blob.close();
    return id;
}
