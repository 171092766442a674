/*
 * Sorts sensor readings into rows and non-rows with a small phase machine. Begin opens the rows,
 * TakeReading classifies each arriving reading from the current phase, and EndAfterThisReading or
 * Clear closes them. CountRow only reports that the limit is reached; the phase changes when the
 * caller ends the rows.
 */
#include "CMeasurementRows.h"

void CMeasurementRows::Begin(uint64_t rowLimit)
{
    m_ePhase = EPhase::Rows;
    // A start condition fires on a reading: that reading is the run's first row.
    m_eReading = EReading::Row;
    m_uRows = 0;
    m_uPoints = 0;
    m_uRowLimit = rowLimit == 0 ? 1 : rowLimit;
    m_bStopReadingHeld = false;
}

void CMeasurementRows::EndAfterThisReading()
{
    // The current reading keeps its class; only the next TakeReading sees the new phase.
    if (m_ePhase == EPhase::Rows)
        m_ePhase = EPhase::Ended;
}

void CMeasurementRows::Clear()
{
    m_ePhase = EPhase::Outside;
    m_uRows = 0;
    m_uPoints = 0;
    m_uRowLimit = kNoRowLimit;
    m_bStopReadingHeld = false;
}

void CMeasurementRows::TakeReading(const SReading& reading, bool streamTail)
{
    switch (m_ePhase)
    {
    case EPhase::Rows:
        m_eReading = EReading::Row;
        break;
    case EPhase::Ended:
        m_eReading = EReading::AfterRows;
        break;
    default:
        m_eReading = streamTail ? EReading::AfterRows : EReading::Outside;
        break;
    }
    if (m_eReading != EReading::AfterRows)
    {
        // Saved before the overwrite, so TakeBackLastRow can step back exactly one reading.
        m_sBeforeShown = m_sShown;
        m_sShown = reading;
    }
}

bool CMeasurementRows::CountRow()
{
    if (m_ePhase != EPhase::Rows)
        return false;
    ++m_uRows;
    return m_uRows >= m_uRowLimit;
}

void CMeasurementRows::NoteFiltered(int index, double sensorUnits)
{
    if (m_eReading != EReading::Row || index < 0 || index > 3)
        return;
    m_sShown.filtered[index] = sensorUnits;
    m_sShown.hasFiltered[index] = true;
}
