/*
 * Loads each setting from the backend once, passes it through the read rule named in its table
 * row, and then serves it from a field. The ORVALE_NOTCH_SETTINGS table is expanded here into the
 * field initializers, the value lookup, the defaults and the setters, so a new row takes part in
 * all of them. Setters and writeDefault end in assign, which updates the field, writes to the
 * backend, emits changed and runs the server hooks, in that order. A stored value that breaks its
 * rule is replaced in memory only, until the next assignment.
 */
#include "orvale/core/NotchSettings.h"

#include <QLocale>
#include <QMetaEnum>

namespace {

// Stored values come back as strings in a new process (and as their own types in the one
// that wrote them), so every rule reads the string form.

struct PositiveDouble {
    template <typename T> static T read(const std::optional<QVariant>& stored, const T& fallback)
    {
        if (!stored)
            return fallback;
        bool ok = false;
        const double value = stored->toString().toDouble(&ok);
        // Zero, negative numbers and text that is not a number give the fallback, and so does NaN,
        // which fails the comparison.
        return ok && value > 0 ? value : fallback;
    }
};

struct String {
    template <typename T> static T read(const std::optional<QVariant>& stored, const T& fallback)
    {
        // Another type, such as a list, gives the fallback rather than a converted string.
        if (!stored || (stored->typeId() != QMetaType::QString && stored->typeId() != QMetaType::QByteArray))
            return fallback;
        return stored->toString();
    }
};

struct StringOrEmpty {
    template <typename T> static T read(const std::optional<QVariant>& stored, const T&)
    {
        return String::read(stored, QString());
    }
};

struct Option {
    template <typename T> static T read(const std::optional<QVariant>& stored, const T& fallback)
    {
        if (!stored)
            return fallback;
        return optionFromName<T>(stored->toString()).value_or(fallback);
    }
};

struct Boolean {
    template <typename T> static T read(const std::optional<QVariant>& stored, const T& fallback)
    {
        if (!stored)
            return fallback;
        if (stored->typeId() == QMetaType::Bool)
            return stored->toBool();
        // QSettings' own spelling of a Boolean; anything else is another kind of value.
        const QString text = stored->toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
        return fallback;
    }
};

// Absent and unreadable values both come back as 0, which each caller's range treats in its own
// way: DisplayNumber keeps it, PositiveInteger turns it into 3 and Port takes the fallback.
qint64 readInteger(const std::optional<QVariant>& stored)
{
    if (!stored)
        return 0;
    bool ok = false;
    const qint64 value = stored->toString().toLongLong(&ok);
    return ok ? value : 0;
}

struct DisplayNumber {
    template <typename T> static T read(const std::optional<QVariant>& stored, const T&)
    {
        const qint64 value = readInteger(stored);
        // The range is checked before the cast because the fields read by this rule are quint32:
        // 4294967297 would wrap to 1.
        return value >= 0 && value <= 4294967295LL ? T(value) : T(0);
    }
};

struct PositiveInteger {
    template <typename T> static T read(const std::optional<QVariant>& stored, const T&)
    {
        const qint64 value = readInteger(stored);
        // The fallback is ignored and 3 is written out, the same number as the default in
        // autoNextPageDelay's row.
        return value >= 1 ? T(value) : T(3);
    }
};

struct Port {
    template <typename T> static T read(const std::optional<QVariant>& stored, const T& fallback)
    {
        const qint64 value = readInteger(stored);
        return value >= 1 && value <= 65534 ? T(value) : fallback;
    }
};

// Unsigned numbers are widened to qint64, which iniValue writes as a bare number; a quint16 has no
// case there and would be quoted as text.
template <typename T> QVariant toStored(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return optionName(value);
    else if constexpr (std::is_same_v<T, quint32> || std::is_same_v<T, quint16>)
        return QVariant::fromValue(qint64(value));
    else
        return QVariant::fromValue(value);
}

} // namespace

// The fields are read through m_backend, because the parameter has been moved from by then. This
// relies on m_backend being declared above the fields in the class, since members are initialized
// in declaration order.
NotchSettings::NotchSettings(std::unique_ptr<SettingsBackend> backend, QObject* parent)
    : QObject(parent), m_backend(std::move(backend))
#define ORVALE_INIT(type, name, setter, def, rule)                                                           \
    , m_##name(rule::read<type>(m_backend->read(QStringLiteral(#name)), type(def)))
                           ORVALE_NOTCH_SETTINGS(ORVALE_INIT)
#undef ORVALE_INIT
{
}

NotchSettings::~NotchSettings() = default;

NotchSettings& NotchSettings::shared()
{
    static NotchSettings* instance = new NotchSettings(std::make_unique<QSettingsBackend>());
    return *instance;
}

QString NotchSettings::keyName(Key key)
{
    // The enumerator's name is the same text as #name in the constructor, so a value is written
    // under the key it is read from.
    return QString::fromLatin1(QMetaEnum::fromType<Key>().valueToKey(int(key)));
}

QString NotchSettings::currentLocaleIdentifier()
{
    const QString name = QLocale::system().name();
    if (name == QLatin1String("C") || name.isEmpty())
        return QStringLiteral("en_US");
    return name;
}

QVariant NotchSettings::value(Key key) const
{
    switch (key) {
#define ORVALE_VALUE(type, name, setter, def, rule)                                                          \
    case Key::name:                                                                                          \
        return toStored(m_##name);
        ORVALE_NOTCH_SETTINGS(ORVALE_VALUE)
#undef ORVALE_VALUE
    }
    return {};
}

void NotchSettings::writeDefault(Key key)
{
    // The default expression is evaluated anew, so speechLocale gets the locale at the time of the
    // call.
    switch (key) {
#define ORVALE_WRITE_DEFAULT(type, name, setter, def, rule)                                                  \
    case Key::name:                                                                                          \
        setter(type(def));                                                                                   \
        return;
        ORVALE_NOTCH_SETTINGS(ORVALE_WRITE_DEFAULT)
#undef ORVALE_WRITE_DEFAULT
    }
}

template <typename T> void NotchSettings::assign(Key key, T& field, const T& value)
{
    // Compared before the field is overwritten, as the signal depends on the old value. Field and
    // backend are both updated before the signal, so a slot that reads the setting gets the new
    // value.
    const bool differs = !(field == value);
    field = value;
    m_backend->write(keyName(key), toStored(value));
    if (differs)
        emit changed(key);
    if (key == Key::browserServerEnabled && m_browserServerSwitch)
        m_browserServerSwitch();
    if (key == Key::directorModeEnabled && m_directorModeSwitch)
        m_directorModeSwitch();
}

#define ORVALE_SETTER(type, name, setter, def, rule)                                                         \
    void NotchSettings::setter(type value)                                                                   \
    {                                                                                                        \
        assign(Key::name, m_##name, value);                                                                  \
    }
ORVALE_NOTCH_SETTINGS(ORVALE_SETTER)
#undef ORVALE_SETTER

bool readStoredFlag(SettingsBackend& backend, const QString& key)
{
    // A stored number such as 1 reads as false, since Boolean accepts only a bool or the exact
    // words true and false.
    return Boolean::read(backend.read(key), false);
}
