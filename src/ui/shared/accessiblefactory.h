#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>

namespace morvessa {

// A factory for QAccessible::installFactory that gives a widget of exactly
// the class Widget the interface Interface. Each pair is its own function,
// so installing it again (a widget made twice) is ignored.
template <class Widget, class Interface>
QAccessibleInterface* accessibleAs(const QString& className, QObject* object)
{
    if (className == QLatin1String(Widget::staticMetaObject.className()))
        if (auto* w = qobject_cast<Widget*>(object))
            return new Interface(w);
    return nullptr;
}

} // namespace morvessa
