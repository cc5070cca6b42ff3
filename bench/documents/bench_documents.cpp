// Prints the time of importing a generated 300-slide .pptx and of opening a 1 MB .orvale
// document, with the peak memory of the process.
#include "NotesFixtures.h"

#include "orvale/app/PresentationNotesExtractor.h"
#include "orvale/app/Prompts.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

class SilentPrompts : public Prompts {
public:
    void alert(QWidget*, AlertStyle, const QString&, const QString&) override { ++alerts; }
    UnsavedAnswer askUnsavedChanges(QWidget*) override { return UnsavedAnswer::discard; }
    std::optional<QString> askSaveLocation(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> askOpenLocation(QWidget*, const QString&) override { return std::nullopt; }
    int alerts = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Peak resident size of this process (unzip runs as a child and is not counted).
double maxRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    ZipWriter zip = presentationSkeleton();
    for (int slide = 1; slide <= 300; ++slide) {
        QString body;
        for (int p = 0; p < 4; ++p)
            body +=
                paragraph(QStringLiteral("Slide %1, point %2: the speaker explains the figure in a few calm "
                                         "sentences before moving on.")
                              .arg(slide)
                              .arg(p + 1));
        zip.addDeflated(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(slide),
                        notesSlideXml(body, QString::number(slide)));
        zip.addDeflated(QStringLiteral("ppt/slides/slide%1.xml").arg(slide), QByteArray(20000, 'x'));
    }
    const QString pptx = dir.filePath(QStringLiteral("talk.pptx"));
    zip.writeTo(pptx);

    std::vector<double> importMs;
    qsizetype notes = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto result = PresentationNotesExtractor::extractNotes(pptx);
        importMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (const auto* list = std::get_if<QStringList>(&result))
            notes = list->size();
    }
    std::printf("import 300-slide .pptx (%lld KiB, %lld notes): median %.1f ms over %zu runs\n",
                qint64(QFileInfo(pptx).size() / 1024), qint64(notes), median(importMs), importMs.size());
    std::printf("  peak memory after import: %.1f MiB\n", maxRssMiB());

    QStringList pages;
    qsizetype bytes = 0;
    for (int i = 0; bytes < 1024 * 1024; ++i) {
        const QString page =
            QStringLiteral("Page %1. ").arg(i + 1) +
            QStringLiteral("Good evening, and thank you all for coming tonight. ").repeated(20);
        bytes += page.size() + 3;
        pages.append(page);
    }
    const QString document = dir.filePath(QStringLiteral("large.orvale"));
    QFile file(document);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact));
    file.close();

    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("settings.ini"))));
    QuilloraService service(settings, QuilloraService::Parts{});
    auto prompts = std::make_shared<SilentPrompts>();
    service.setPrompts(prompts);
    std::vector<double> openMs;
    for (int run = 0; run < 20; ++run) {
        service.setPages({QString()});
        QElapsedTimer timer;
        timer.start();
        service.openFile(QUrl::fromLocalFile(document));
        openMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("open 1 MB .orvale (%lld KiB, %lld pages): median %.1f ms over %zu runs%s\n",
                qint64(QFileInfo(document).size() / 1024), qint64(service.pages().size()), median(openMs),
                openMs.size(), prompts->alerts ? " (with alerts!)" : "");
    std::printf("  peak memory after open: process %.1f MiB\n", maxRssMiB());
    return 0;
}
