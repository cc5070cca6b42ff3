#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// What a launch asks for: documents and URLs to open, and the clipboard to read.
struct LaunchArguments {
    QList<QUrl> urls;
    bool readClipboard = false;

    static constexpr const char* readClipboardOption = "--read-clipboard";

    // `arguments` without the program name. An "orvale" or "file" URL, or a word with "://",
    // is a URL; everything else is a file, relative to `workingDirectory`.
    static LaunchArguments parse(const QStringList& arguments, const QString& workingDirectory);
    static bool isUrl(const QString& argument);
    // A launch for a link that reads a text: the application was driven from outside.
    bool hasExternalUrl() const;
    // A file path or "file:" URL: a document to open, never a link to read.
    static bool isFile(const QUrl& url);
    QStringList uriStrings() const;
};
