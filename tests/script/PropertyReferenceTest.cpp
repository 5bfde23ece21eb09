// Property references: ints that read a live property.
#include "script/PropertyReference.h"

#include <gtest/gtest.h>

namespace tilvora {
namespace {

TEST(PropertyReference, readsTheCurrentValue)
{
    float x = 1.5f;
    double time = 10.25;
    int frame = 3;
    // The bindings are made before the variables change, so the reads below succeed only if a
    // handle leads back to the live variable and not to a value taken at binding time.
    PropertyBinding xRef(&x), timeRef(&time), frameRef(&frame);
    x = -7.75f;
    time = 11.5;
    frame = 9;
    EXPECT_EQ(ReadPropertyReal(xRef.handle()), -7.75f);
    // The int read cuts toward zero: -7.75 gives -7, where rounding down would give -8.
    EXPECT_EQ(ReadPropertyInt(xRef.handle()), -7);
    EXPECT_EQ(ReadPropertyReal(timeRef.handle()), 11.5f);
    EXPECT_EQ(ReadPropertyInt(frameRef.handle()), 9);
    EXPECT_NE(xRef.handle(), timeRef.handle());
}

TEST(PropertyReference, releasedAndForeignHandlesReadZero)
{
    float x = 4.0f;
    int handle;
    {
        // The inner scope destroys the binding while the plain int copy of its handle lives on, so
        // a stale handle can be tried afterwards.
        PropertyBinding ref(&x);
        handle = ref.handle();
        EXPECT_TRUE(IsPropertyHandle(handle));
    }
    EXPECT_FALSE(IsPropertyHandle(handle));
    EXPECT_EQ(ReadPropertyReal(handle), 0.0f);

    // The slot is reused by the next binding, under a new generation.
    float y = 8.0f;
    PropertyBinding other(&y);
    EXPECT_NE(other.handle(), handle);
    EXPECT_EQ(ReadPropertyReal(handle), 0.0f);
    EXPECT_EQ(ReadPropertyReal(other.handle()), 8.0f);

    for (int ordinary : {0, 1, 42, -1, 1 << 20, 2147483647})
        EXPECT_EQ(ReadPropertyInt(ordinary), 0) << ordinary;
}

TEST(PropertyReference, movingABindingKeepsOneOwner)
{
    float x = 2.0f;
    PropertyBinding first(&x);
    int handle = first.handle();
    PropertyBinding second(std::move(first));
    EXPECT_EQ(first.handle(), 0);
    EXPECT_EQ(ReadPropertyReal(handle), 2.0f);
    // Assigning an empty binding must release the slot that second held; otherwise the old handle
    // would still read 2.0.
    second = PropertyBinding();
    EXPECT_EQ(ReadPropertyReal(handle), 0.0f);
}

}  // namespace
}  // namespace tilvora
