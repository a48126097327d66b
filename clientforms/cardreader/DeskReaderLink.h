#pragma once
#include <optional>

// What the programs' key intake asks of the desk card reader window and the
// key picker, whichever program shows them: the reader window answers
// whether it scans through a controller reader, the picker whether it is open.
class TDeskReaderLink
{
public:
    virtual ~TDeskReaderLink() = default;
    // Reading is started on the system-reader page with this reader picked.
    virtual bool IsScan(int readerId) const = 0;
    // The key format of the picked scan reader; none when no reader is picked.
    virtual std::optional<int> ScanKeyType() const = 0;
};

class TKeyPickerLink
{
public:
    virtual ~TKeyPickerLink() = default;
    virtual bool IsOpen() const = 0;
};
