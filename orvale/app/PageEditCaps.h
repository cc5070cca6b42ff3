#pragma once

#include "orvale/core/DocumentCaps.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ScriptModel;

// The document caps held at each edit of a page, as a field holds its maximum length, at the
// cost of what the edit touches: the bytes each page takes in the file are kept as the pages
// change, so a keystroke does not count the whole document again.
class PageEditCaps : public QObject {
    Q_OBJECT
public:
    explicit PageEditCaps(const ScriptModel& script, QObject* parent = nullptr);

    // Why this edit of page `index` may not be made, naming the page and the cap ("Not added to
    // page 2: a document can't be larger than 2 MB."), or nothing.
    std::optional<QString> refusal(qint64 index, const DocumentCaps::Edit& edit);

    // The bytes of the document's file as the pages stand.
    qint64 documentBytes();

private:
    void pageChanged(qint64 index);

    const ScriptModel& m_script;
    // Per page, the bytes it takes; -1 where not counted since it last changed.
    QList<qint64> m_pageBytes;
    // The page an edit let through leaves, until the page comes back with it.
    struct Expected {
        qint64 index = -1;
        qsizetype length = 0;
        qsizetype at = 0;
        QString inserted;
        qint64 bytes = 0;
    };
    std::optional<Expected> m_expected;
};
