#pragma once
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

// A picture of the widget for a look by eye, only when GARDIX_SHOTS names a folder.
inline void SaveShot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        return;
    widget.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The same of a dialog drawn over the middle of its window, as the operator sees them.
inline void SaveShotOver(QWidget &window, QWidget &dialog, const QString &name)
{
    const QString folder = qEnvironmentVariable("GARDIX_SHOTS");
    if (folder.isEmpty())
        return;
    QPixmap shot = window.grab();
    const QPixmap over = dialog.grab();
    QPainter painter(&shot);
    painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
    painter.end();
    QDir().mkpath(folder);
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
