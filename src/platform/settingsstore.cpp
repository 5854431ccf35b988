#include "platform/settingsstore.h"

#include <QStringList>

namespace morvessa {

namespace {

QString keyOf(std::string_view section, std::string_view key)
{
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/')
         + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Morvessa"), QStringLiteral("old")))
{
}

SettingsStore::SettingsStore(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() { flush(); }

std::string SettingsStore::read(std::string_view section, std::string_view key)
{
    const QVariant v = m_settings->value(keyOf(section, key));
    // A hand-edited "a,b" comes back as a list; it is still the text the file holds.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(',')).toStdString();
    return v.toString().toStdString();
}

void SettingsStore::write(std::string_view section, std::string_view key, std::string_view value)
{
    m_settings->setValue(keyOf(section, key),
                         QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void SettingsStore::flush() { m_settings->sync(); }

QString SettingsStore::fileName() const { return m_settings->fileName(); }

} // namespace morvessa
