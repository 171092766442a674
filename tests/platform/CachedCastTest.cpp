#include "platform/CachedCast.h"

#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <thread>

namespace
{
struct CBase
{
    virtual ~CBase() = default;
};
struct IRecords
{
    virtual ~IRecords() = default;
    int m_value = 0;
};
struct CPage : CBase, IRecords
{
};
struct COtherPage : CBase
{
};
struct CPaddedPage : CBase
{
    char m_pad[64] = {};
    IRecords m_records;
};
struct CLatePage : CPaddedPage, IRecords
{
};
} // namespace

// The cast answers as dynamic_cast does, also when the address it saw last now holds another
// type, and on each thread for itself.
TEST(CachedCast, AnswersAsDynamicCastWhenTheObjectBehindAnAddressChanges)
{
    alignas(std::max_align_t) unsigned char storage[sizeof(CLatePage) + sizeof(CPage) + sizeof(COtherPage)];
    CBase* page = new (storage) CPage;
    EXPECT_EQ(CachedCast<IRecords>(page), dynamic_cast<IRecords*>(page));
    EXPECT_EQ(CachedCast<IRecords>(page), dynamic_cast<IRecords*>(page));
    page->~CBase();

    page = new (storage) COtherPage;
    EXPECT_EQ(CachedCast<IRecords>(page), nullptr);
    page->~CBase();

    // The same address, the interface at another offset.
    page = new (storage) CLatePage;
    EXPECT_EQ(CachedCast<IRecords>(page), dynamic_cast<IRecords*>(page));
    EXPECT_NE(static_cast<void*>(CachedCast<IRecords>(page)), static_cast<void*>(storage));
    IRecords* onThread = nullptr;
    std::thread([&] { onThread = CachedCast<IRecords>(page); }).join();
    EXPECT_EQ(onThread, dynamic_cast<IRecords*>(page));
    page->~CBase();

    EXPECT_EQ(CachedCast<IRecords>(static_cast<CBase*>(nullptr)), nullptr);
}
