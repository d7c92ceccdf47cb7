#pragma once
// The guard at the UI boundary: nothing may leave a Qt slot, so every handler of the library is
// connected through connectGuarded (or run through guarded), which swallows the silent
// core::Abort and hands any other error to the application object's exception handler.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <QObject>

#include "platform/ui/Application.h"

namespace ui {

/// Runs `action`; an error goes to the application's exception handler, core::Abort ends it
/// silently. True when the action ran to its end. Never throws. For handlers that are virtual
/// overrides (closeEvent, keyPressEvent...) rather than slots.
template <typename Action> bool guarded(QObject* sender, Action&& action) noexcept
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (...) {
        handleException(sender, std::current_exception());
        return false;
    }
}

namespace detail {

template <typename Method> struct MethodArgs;
template <typename R, typename C, typename... A> struct MethodArgs<R (C::*)(A...)> {
    using type = std::tuple<A...>;
};
template <typename R, typename C, typename... A> struct MethodArgs<R (C::*)(A...) const> {
    using type = std::tuple<A...>;
};
template <typename R, typename C, typename... A> struct MethodArgs<R (C::*)(A...) noexcept> {
    using type = std::tuple<A...>;
};
template <typename R, typename C, typename... A> struct MethodArgs<R (C::*)(A...) const noexcept> {
    using type = std::tuple<A...>;
};

template <typename Functor> struct FunctorArgs : MethodArgs<decltype(&std::decay_t<Functor>::operator())> {
};

// A lambda taking exactly the handler's parameters, so Qt matches the signal's arguments to it.
template <typename Args> struct Wrap;
template <typename... Args> struct Wrap<std::tuple<Args...>> {
    template <typename Receiver, typename Method> static auto method(Receiver* receiver, Method method)
    {
        return [receiver, method](Args... args) {
            guarded(receiver, [&] { std::invoke(method, receiver, std::forward<Args>(args)...); });
        };
    }
    template <typename Functor> static auto functor(QObject* context, Functor functor)
    {
        return [context, functor = std::move(functor)](Args... args) {
            guarded(context, [&] { functor(std::forward<Args>(args)...); });
        };
    }
};

} // namespace detail

/// Connects `signal` of `sender` to the handler `method` of `receiver` through the guard:
///   ui::connectGuarded(B_Sair, &QAbstractButton::clicked, this, &TF_Single_Form5::B_SairClick);
/// The handler may take fewer arguments than the signal, as with QObject::connect.
template <typename Sender, typename Signal, typename Receiver, typename Method>
requires std::is_member_function_pointer_v<Method> QMetaObject::Connection
connectGuarded(const Sender* sender, Signal signal, Receiver* receiver, Method method,
               Qt::ConnectionType type = Qt::AutoConnection)
{
    using Args = typename detail::MethodArgs<Method>::type;
    return QObject::connect(sender, signal, receiver, detail::Wrap<Args>::method(receiver, method), type);
}

/// The same for a lambda (with a non-template call operator) living as long as `context`.
template <typename Sender, typename Signal, typename Functor>
requires(!std::is_member_function_pointer_v<Functor>) QMetaObject::Connection
    connectGuarded(const Sender* sender, Signal signal, QObject* context, Functor functor,
                   Qt::ConnectionType type = Qt::AutoConnection)
{
    using Args = typename detail::FunctorArgs<Functor>::type;
    return QObject::connect(sender, signal, context, detail::Wrap<Args>::functor(context, std::move(functor)), type);
}

} // namespace ui
