#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of segments of which exactly one is chosen. Only the user's choice is announced, so
// that showing a stored value never writes it back.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    QAbstractButton* segment(int index) const;
    int count() const;

signals:
    void activated(int index);

private:
    QButtonGroup* m_group = nullptr;
};
