#pragma once
// The test standard (测试标准) a haze is measured and computed under. The
// settings file and the document keep it as a number: 0 ASTM, 1 ISO.

enum class TestStandard { ASTM = 0, ISO = 1 };

// The standard a kept number names (anything but 1 is ASTM), and back.
constexpr TestStandard TestStandardOf(int number)
{
    return number == 1 ? TestStandard::ISO : TestStandard::ASTM;
}
constexpr int NumberOf(TestStandard standard)
{
    return standard == TestStandard::ISO ? 1 : 0;
}
