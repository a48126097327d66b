#pragma once
#include "ConfigWindowFixture.h"

#include "DemoSite.h"
#include "Dialogs.h"

#include <gtest/gtest.h>

// The configurator's window on the demo site for an operator with the rights
// named; message dialogs are answered OK and their texts kept.
class DemoSiteConfigTest : public ::testing::Test
{
protected:
    void startAs(const QStringList &rights)
    {
        FillDemoSite(f.db.db());
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
        user = f.addOperator(QStringLiteral("Оператор"), rights);
        f.start(user);
    }
    void TearDown() override { SetMessageDialogHook(nullptr); }

    ConfigWindowFixture f;
    QStringList messages;
    int user = 0;
};
