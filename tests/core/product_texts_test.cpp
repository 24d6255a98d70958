#include <gtest/gtest.h>

#include "core/kitconfig.h"
#include "core/version.h"

// The texts that carry the version and the maker's name are shown to users and
// written into kit files; a version bump must change all of them together.
TEST(ProductTexts, VersionAndMakerAppearExactlyAsShown) {
    EXPECT_EQ(vardolin::kVersion, "0.8");
    EXPECT_EQ(vardolin::kKitTextHeader, "# Config > Vardolin v0.8 by Ostrevik #");
    EXPECT_EQ(vardolin::kVersionLabel, "v0.8");
    EXPECT_EQ(vardolin::kVersionLine, "Version: 0.8");
    EXPECT_EQ(vardolin::kWindowTitle, "Vardolin by Ostrevik");
    EXPECT_EQ(vardolin::kCopyrightLine, "Copyright (c) Ostrevik");
    EXPECT_EQ(vardolin::kMakerNotice, "\xC2\xA9 Ostrevik");
}

// Keys come from outside (command lines, other files): an unknown one is an
// answer, not an exception, and leaves the values as they were.
TEST(KitConfigKeys, UnknownKeyIsReportedAndChangesNothing) {
    vardolin::KitConfig config = vardolin::KitConfig::Initial();
    const vardolin::KitConfig before = config;
    EXPECT_FALSE(config.Get("no.such.key").has_value());
    EXPECT_FALSE(config.Set("no.such.key", "1"));
    EXPECT_EQ(config, before);
    EXPECT_TRUE(config.Set("collar", "5"));
    EXPECT_EQ(config.Get("collar"), "5");
}
