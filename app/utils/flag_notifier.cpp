#include "app/utils/flag_notifier.h"

void FlagNotifier::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    if (!m_disposed)
        emit valueChanged(value);
}

void FlagNotifier::dispose()
{
    m_disposed = true;
    disconnect(this, &FlagNotifier::valueChanged, nullptr, nullptr);
}
