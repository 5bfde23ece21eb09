// The base of the suites that check the shipped data: while a suite runs,
// the data folder is the current one and the shipped animation library and
// texts are read.
#pragma once

#include "files/Localization.h"
#include "script/AnimationLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tilvora::test {

class ShippedDataSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(std::filesystem::path(TILVORA_SOURCE_DIR) / "data");
        ClearAnimations();
        AnimationStats library;
        library.LoadAnimations();
        ClearTexts();
        MyLocalization texts;
    }
    static void TearDownTestSuite()
    {
        ClearAnimations();
        ClearTexts();
        std::filesystem::current_path(previous);
    }

    static inline std::filesystem::path previous;
};

}  // namespace tilvora::test
