#pragma once
// Which readings of the sensor are rows of a measurement. A run's rows begin at its start (the
// Start, or the reading a start condition fired on) and end with the reading a stop condition met
// or a row limit reached, or with the stream itself after a Stop. A reading outside a run is shown
// and evaluated, never a row; one that still arrives after the rows ended is not shown either. The
// frame asks once per reading and tells the run's start, stop and end: nothing else decides, so
// nothing of one run is left over for the next.
#include <cstdint>

class CMeasurementRows
{
public:
    enum class EReading
    {
        Outside,   // no run: a reading between measurements, or while a trigger waits
        Row,       // a row of the run (the sample path may still leave it out: a start delay)
        AfterRows, // the run's rows have ended: the reading is neither a row nor shown
    };
    static constexpr uint64_t kNoRowLimit = UINT64_MAX;

    // A run begins; the reading being taken, if any, is its first row. rowLimit rows end it.
    void Begin(uint64_t rowLimit = kNoRowLimit);
    // The rows end with the reading being taken: those after it are no rows. Outside a run it
    // does nothing.
    void EndAfterThisReading();
    // The measurement ended, whichever way: readings are readings again. The reading taken last
    // keeps its classification: a value recomputed from it after the end (a TARE, the diagram's
    // storage) is no value past the rows either.
    void Clear();

    // The classification of the next reading, taken when it arrives. A stream's record that comes
    // when no stream runs (streamTail) is the tail of one that ended: neither a row nor shown.
    void TakeReading(bool streamTail = false);
    EReading Reading() const { return m_eReading; }
    bool IsAfterRows() const { return m_eReading == EReading::AfterRows; }
    bool IsRunning() const { return m_ePhase == EPhase::Rows; }

    // The reading being taken became a row; true when it is the last the row limit allows.
    bool CountRow();

    // A stop condition met on the reading being taken; the end stores it unless the sample path
    // did. Its held mark goes with the run.
    void HoldStopReading() { m_bStopReadingHeld = m_ePhase != EPhase::Outside; }
    void StopReadingStored() { m_bStopReadingHeld = false; }
    bool IsStopReadingHeld() const { return m_bStopReadingHeld; }

private:
    enum class EPhase
    {
        Outside,
        Rows,
        Ended,
    };
    EPhase m_ePhase = EPhase::Outside;
    EReading m_eReading = EReading::Outside;
    uint64_t m_uRows = 0;
    uint64_t m_uRowLimit = kNoRowLimit;
    bool m_bStopReadingHeld = false;
};
