/*
 * Calls a prelude's function with the C++ object and the global object.
 */
#include "ScriptPrelude.h"

#include <QDebug>
#include <QJSEngine>

void InstallScriptPrelude(QJSEngine &engine, QObject *calls, const char *prelude, const char *what,
                          const QJSValueList &more)
{
    // Without this the engine would own a parentless object and could garbage-collect it.
    QJSEngine::setObjectOwnership(calls, QJSEngine::CppOwnership);
    const QJSValue result =
        engine.evaluate(QString::fromUtf8(prelude)).call(QJSValueList{engine.newQObject(calls), engine.globalObject()} + more);
    if (result.isError())
        qWarning().noquote() << "Lodrin:" << what << "not installed:" << result.toString();
}
