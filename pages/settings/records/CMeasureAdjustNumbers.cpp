// Unit factors and number texts of the measurement settings.

#include "CMeasureAdjustSettings.h"

#include "platform/DecimalRounding.h"

#include <algorithm>

namespace
{
template <size_t N> double FactorOf(const double (&factors)[N], long unit)
{
    return unit >= 0 && static_cast<size_t>(unit) < N ? factors[unit] : 1.0;
}

// "%0.0f" .. "%0.7f", and "%0.8f" for any other number of decimals.
const char* const kFormats[9] = {"%0.0f", "%0.1f", "%0.2f", "%0.3f", "%0.4f",
                                 "%0.5f", "%0.6f", "%0.7f", "%0.8f"};

const char* FormatFor(int decimals)
{
    return decimals >= 0 && decimals <= 7 ? kFormats[decimals] : kFormats[8];
}
} // namespace

double CMeasureAdjustSettings::GetTorqueUnitFactor(const int* unit) const
{
    // kN·m, N·m, cN·m, mN·m, ozf·ft, ozf·in, lbf·ft, lbf·in, ADU
    static const double factors[] = {1e-5,      0.01,        1.0,         10.0, 0.11800994,
                                     1.4161193, 0.007375621, 0.088507458, 1.0};
    const long index = unit ? *unit : static_cast<long>(m_psMeasureAdjust->sRows[ROW_TORQUE].iUnitIndex);
    return FactorOf(factors, index);
}

double CMeasureAdjustSettings::GetAngleUnitFactor() const
{
    const DWORD unit = m_psMeasureAdjust->sRows[ROW_SECOND].iUnitIndex;
    if (unit == 2) // ADU
        return 1.0;
    if (unit > 2)
        return 1.0;
    // Four counts per pulse. Without a sensor there are no pulses: the factor is then 0, so
    // nothing downstream meets an infinity.
    const DWORD pulses = m_host.GetPulsesPerRevolution();
    if (pulses == 0)
        return 0.0;
    return (unit == 0 ? 90.0 : 1.5707963267948966) / static_cast<double>(pulses);
}

double CMeasureAdjustSettings::GetSpeedUnitFactor() const
{
    // 1/min, rad/min, 1/sec, rad/sec, rpm, ADU
    static const double factors[] = {1.0, 6.283185307179586, 0.016666666666666666, 0.10471975511965977, 1.0,
                                     1.0};
    return FactorOf(factors, static_cast<long>(m_psMeasureAdjust->sRows[ROW_SECOND].iUnitIndex));
}

double CMeasureAdjustSettings::GetPowerUnitFactor() const
{
    // MW, kW, W, hp
    static const double factors[] = {1e-6, 0.001, 1.0, 0.001341022};
    return FactorOf(factors, static_cast<long>(m_psMeasureAdjust->sRows[ROW_POWER].iUnitIndex));
}

CString CMeasureAdjustSettings::StripTrailingZeros(CString text)
{
    const int point = text.Find('.');
    if (point < 0)
        return text;
    int end = text.GetLength();
    while (end - 1 > point && text[end - 1] == '0')
        --end;
    if (end - 1 == point)
        --end;
    text.Truncate(end);
    return text;
}

CString CMeasureAdjustSettings::LocalizeDecimalSeparator(int languageBase, CString text)
{
    switch (languageBase)
    {
    case 0:
    case 2000:
    case 3000:
        text.Replace('.', ',');
        break;
    case 1000:
        text.Replace(',', '.');
        break;
    default:
        break;
    }
    return text;
}

int CMeasureAdjustSettings::DecimalsOf(int measurandId) const
{
    const MeasurandRow* rows = m_psMeasureAdjust->sRows;
    switch (measurandId)
    {
    case MEASURAND_TORQUE:
        return static_cast<int>(rows[ROW_TORQUE].iDecimals);
    case MEASURAND_ANGLE:
        return static_cast<int>(rows[ROW_ANGLE_STORE].iDecimals);
    case MEASURAND_SPEED:
        return static_cast<int>(rows[ROW_SPEED_STORE].iDecimals);
    case MEASURAND_POWER:
        return static_cast<int>(rows[ROW_POWER].iDecimals);
    default:
        return 0;
    }
}

CString CMeasureAdjustSettings::GetValueFormat(int measurandId, int* decimals) const
{
    const int n = DecimalsOf(measurandId);
    if (decimals)
        *decimals = n;
    return FormatFor(n);
}

CString CMeasureAdjustSettings::FormatMeasurandValue(double value, int measurandId, int base) const
{
    // Rounded as the diagram's points, and so the file's rows, are rounded; printf alone would
    // round a half the other way (-1.875: -1.88 shown, -1.87 stored).
    const int decimals = std::clamp(DecimalsOf(measurandId), 0, 8);
    CString text;
    text.Format(FormatFor(decimals), RoundToDecimalsHalfUp(value, decimals));
    text = LocalizeDecimalSeparator(base == -1 ? m_iDecimalLanguageBase : base, text);
    // A value that rounds to zero is shown without a sign.
    if (text.GetLength() > 0 && text[0] == '-')
    {
        const bool onlyZero = text.Mid(1).SpanIncluding("0-,.").GetLength() == text.GetLength() - 1;
        if (value == 0.0 || (value < 0.0 && onlyZero))
            text.Delete(0);
    }
    return text;
}
