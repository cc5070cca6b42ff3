#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>

class QXmlStreamWriter;

// The desktop's list of recently used files: the freedesktop
// recently-used.xbel, which GTK's file chooser and file managers show as
// Recent. Every entry of other applications is kept.
class RecentDocuments {
public:
    // The application an entry is recorded for.
    struct Application {
        QString name;
        // The command line, as the desktop entry's Exec with %u.
        QString exec;
        QString mimeType;
    };

    RecentDocuments(QString listPath, Application application);

    // $XDG_DATA_HOME/recently-used.xbel (~/.local/share when the variable is
    // unset).
    static QString defaultListPath();

    // Records `filePath` as used at `now`, rewriting the list atomically. A
    // missing or broken list is started afresh. False when it could not be
    // written; nothing else depends on it.
    bool add(const QString& filePath, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // Lists larger than this are left alone rather than read whole.
    static constexpr qint64 maxListBytes = 32 * 1024 * 1024;

private:
    // What the list already holds about the file: when it was first added, how
    // often this application used it, and the other applications' uses.
    struct Known {
        QString added;
        int count = 0;
        QList<QXmlStreamAttributes> otherApplications;
    };
    static Known readKnown(QXmlStreamReader& reader, const QString& applicationName);
    // Copies the list up to its root's end, leaving out this file's entry; false
    // when broken.
    static bool copyOtherEntries(const QByteArray& list, QXmlStreamWriter& writer, const QUrl& fileUrl,
                                 const QString& applicationName, Known& known);
    // This file's entry, newest last, and the root's end.
    void finish(QXmlStreamWriter& writer, const QUrl& fileUrl, const QString& used, const Known& known) const;

    QString m_listPath;
    Application m_application;
};
