#pragma once
// A panel's memory as the emulator shows it ("--memory-file"): the pages
// written to its 0xA5 and 0xCD memories, and the counts it keeps.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <utility>

struct EmulatedMemory
{
    std::map<std::pair<uint8_t, uint32_t>, QByteArray> pages; // by memory kind and start address
    std::map<QString, int> counts;                            // keys, holidays, timezones

    // The emulator's file holds one panel here.
    static EmulatedMemory Read(const QString &path)
    {
        QFile file(path);
        EmulatedMemory memory;
        if (!file.open(QIODevice::ReadOnly))
            return memory;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 5 && words[1] == "page")
                memory.pages[{uint8_t(words[2].toUInt(nullptr, 16)), words[3].toUInt(nullptr, 16)}] =
                    QByteArray::fromHex(words[4]);
            for (qsizetype i = 2; words.size() > 2 && words[1] == "counts" && i < words.size(); ++i) {
                const QList<QByteArray> pair = words[i].split('=');
                memory.counts[QString::fromLatin1(pair[0])] = pair.value(1).toInt();
            }
        }
        return memory;
    }
    // Unwritten memory reads 0xFF, as the panel's does.
    uint8_t At(uint8_t kind, uint32_t address) const
    {
        const auto page = pages.find({kind, address & ~0xFFu});
        return page == pages.end() ? 0xFF : uint8_t(page->second.at(address & 0xFF));
    }
};
