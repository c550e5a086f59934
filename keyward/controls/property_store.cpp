/*
 * Keeps design values in a map beside a list of keys in first-write order. Writing an existing key
 * keeps its place, and removing or clearing drops a key from both together, so keys() and values()
 * stay in step.
 */
#include "keyward/controls/property_store.h"

void PropertyStore::write(const QString &key, const QVariant &value, const QVariant &defaultValue)
{
    if (value == defaultValue) {
        remove(key);
        return;
    }
    writeAlways(key, value);
}

void PropertyStore::writeAlways(const QString &key, const QVariant &value)
{
    if (!m_values.contains(key))
        m_order.append(key);
    m_values.insert(key, value);
}

QVariant PropertyStore::read(const QString &key, const QVariant &defaultValue) const
{
    return m_values.value(key, defaultValue);
}

void PropertyStore::remove(const QString &key)
{
    m_values.remove(key);
    m_order.removeAll(key);
}

void PropertyStore::clear()
{
    m_values.clear();
    m_order.clear();
}
