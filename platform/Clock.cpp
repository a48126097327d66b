#include "Clock.h"

namespace {

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock systemClock;
const Clock *current = &systemClock;

} // namespace

const Clock &AppClock() { return *current; }
QDateTime Now() { return current->now(); }
void SetAppClock(const Clock *clock) { current = clock ? clock : &systemClock; }
