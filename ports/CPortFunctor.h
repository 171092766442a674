#pragma once
// Callbacks of the port library: an abstract two-argument callable and one bound to a member
// function of an object. The I/O thread calls the data and event sinks through them.

template <class R, class A, class B> class CPortFunctor2
{
public:
    virtual ~CPortFunctor2() = default;
    virtual R operator()(A a, B b) = 0;
};

template <class T, class R, class A, class B> class TSpecificPortFunctor2 : public CPortFunctor2<R, A, B>
{
public:
    using Method = R (T::*)(A, B);
    TSpecificPortFunctor2(T* object, Method method) : m_pObject(object), m_pfnMethod(method) {}
    R operator()(A a, B b) override { return (m_pObject->*m_pfnMethod)(a, b); }

private:
    T* m_pObject;
    Method m_pfnMethod;
};

// Data sinks take (bytes, count), event sinks (event code, parameter); nobody evaluates the result.
using CPortDataSink = CPortFunctor2<bool, unsigned char*, unsigned int>;
using CPortEventSink = CPortFunctor2<bool, unsigned long, unsigned long>;
