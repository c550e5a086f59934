#pragma once
// Stand-in for the host window's property bag: the design values a control saves and loads.
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class PropertyStore
{
public:
    // Writes the value only when it differs from the default, so a default stays unstored.
    void write(const QString &key, const QVariant &value, const QVariant &defaultValue);
    // Writes the value whatever it is (for keys the control always stores).
    void writeAlways(const QString &key, const QVariant &value);
    // The stored value of the key, or the default when the key is not stored.
    QVariant read(const QString &key, const QVariant &defaultValue = QVariant()) const;

    bool contains(const QString &key) const { return m_values.contains(key); }
    void remove(const QString &key);
    void clear();
    // Keys in the order they were first written.
    QStringList keys() const { return m_order; }
    const QVariantMap &values() const { return m_values; }

private:
    QVariantMap m_values;
    QStringList m_order;
};
