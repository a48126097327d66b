/*
 * Polls the session until interrupted; destruction waits for the pass under way to end.
 */
#include "ReadCardThread.h"

#include "ReaderSession.h"

TReadCardThread::~TReadCardThread()
{
    requestInterruption();
    wait();
}

void TReadCardThread::run()
{
    while (!isInterruptionRequested()) {
        ++m_passes;
        if (const auto code = m_session.Poll())
            emit ReadCard(*code);
    }
}
