#pragma once

#include "orvale/app/AnimatedChange.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantAnimation>
#include <QVector>

#include <optional>

// How the page rows look while a change of the list animates: the highlight passing from one
// row to another, a new row fading in, and, as rows go by their position, the titles that
// move up after a deletion crossfading while the last row fades out. Settled, every row shows
// the list as it is.
class PageRowMotion : public QObject {
    Q_OBJECT
public:
    explicit PageRowMotion(QObject* parent = nullptr);

    // The row that is gone, as it fades out where it was.
    struct Leaving {
        int row = 0;
        QString title;
        bool read = false;
        double opacity = 0;
        double selection = 0;
    };
    // A title on its way out and how much of it is still shown.
    struct FadingTitle {
        QString title;
        double weight = 0;
    };

    // 0 not highlighted, 1 highlighted.
    double selection(int row) const;
    double opacity(int row) const;
    std::optional<FadingTitle> previousTitle(int row) const;
    QList<Leaving> leaving() const;

    // Starts an animation for `animation` from what is shown now, once per change.
    void begin(const AnimatedChange::Animation& animation);
    // Shows the list as it is, at once.
    void settle();
    void setSelectedRow(int row);
    int selectedRow() const { return m_selected; }
    // A row added at the end fades in.
    void rowAppended(int row);
    // Rows by position: the last row leaves, and rows from `row` on whose title changed crossfade.
    void rowRemoved(int row, const QStringList& titlesBefore, const QStringList& titlesAfter,
                    bool lastRowRead);

    QVariantAnimation& animation() { return m_animation; }
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

signals:
    void changed();

private:
    double progress() const { return m_progress; }

    QVariantAnimation m_animation;
    double m_progress = 1;
    quint64 m_serial = 0;
    int m_selected = -1;
    QVector<double> m_fromSelection;
    QHash<int, double> m_fromOpacity;
    QHash<int, QString> m_previousTitles;
    QList<Leaving> m_leaving;
};
