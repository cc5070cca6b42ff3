#include "orvale/app/PageEditCaps.h"

#include "orvale/app/ScriptModel.h"

PageEditCaps::PageEditCaps(const ScriptModel& script, QObject* parent) : QObject(parent), m_script(script)
{
    m_pageBytes.fill(-1, script.pageCount());
    connect(&script, &ScriptModel::pagesReset, this, [this] {
        m_expected.reset();
        m_pageBytes.fill(-1, m_script.pageCount());
    });
    connect(&script, &ScriptModel::pageInserted, this, [this](qint64 index) {
        m_expected.reset();
        if (index >= 0 && index <= m_pageBytes.size())
            m_pageBytes.insert(index, -1);
    });
    connect(&script, &ScriptModel::pageRemoved, this, [this](qint64 index) {
        m_expected.reset();
        if (index >= 0 && index < m_pageBytes.size())
            m_pageBytes.removeAt(index);
    });
    connect(&script, &ScriptModel::pageTextChanged, this, &PageEditCaps::pageChanged);
}

void PageEditCaps::pageChanged(qint64 index)
{
    const std::optional<Expected> expected = std::exchange(m_expected, std::nullopt);
    if (index < 0 || index >= m_pageBytes.size())
        return;
    // The text the edit just let through is counted already; any other is counted when asked.
    const QString& page = m_script.pages().at(index);
    const bool known =
        expected && expected->index == index && expected->length == page.size() &&
        QStringView(page).sliced(expected->at, expected->inserted.size()) == expected->inserted &&
        m_pageBytes.at(index) >= 0;
    m_pageBytes[index] = known ? expected->bytes : -1;
}

qint64 PageEditCaps::documentBytes()
{
    const QStringList& pages = m_script.pages();
    // Every change of the pages is signalled; a count that no longer matches is not trusted.
    if (m_pageBytes.size() != pages.size())
        m_pageBytes.fill(-1, pages.size());
    qint64 bytes = 2 + std::max<qint64>(pages.size() - 1, 0);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (m_pageBytes.at(i) < 0)
            m_pageBytes[i] = DocumentCaps::pageBytes(pages.at(i));
        bytes += m_pageBytes.at(i);
    }
    return bytes;
}

std::optional<QString> PageEditCaps::refusal(qint64 index, const DocumentCaps::Edit& edit)
{
    m_expected.reset();
    if (index < 0 || index >= m_script.pageCount())
        return std::nullopt;
    const qint64 bytes = documentBytes();
    const DocumentCaps::EditJudgement judgement = DocumentCaps::judgeEdit(edit, bytes);
    if (judgement.passed)
        return tr("Not added to page %1: %2").arg(index + 1).arg(DocumentCaps::describe(*judgement.passed));
    // The count carries over only from the page's own text: the editor holds line breaks of
    // one kind, so its text can differ from a page that came in with others.
    const QString& page = m_script.pages().at(index);
    const bool samePage = edit.before.size() == page.size() &&
                          (edit.before.data() == page.constData() || edit.before == QStringView(page));
    if (!samePage)
        return std::nullopt;
    const qsizetype at = std::clamp<qsizetype>(edit.at, 0, edit.before.size());
    const qsizetype removed = std::clamp<qsizetype>(edit.removed, 0, edit.before.size() - at);
    m_expected = Expected{index, edit.before.size() - removed + edit.inserted.size(), at,
                          edit.inserted.toString(), m_pageBytes.at(index) + judgement.bytesGrown};
    return std::nullopt;
}
