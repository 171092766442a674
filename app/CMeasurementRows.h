#pragma once
// Which readings of the sensor are rows of a measurement. A run's rows begin at its start (the
// Start, or the reading a start condition fired on) and end with the reading a stop condition met
// or a row limit reached, or with the stream itself after a Stop. A reading outside a run is shown
// and evaluated, never a row; one that still arrives after the rows ended is not shown either. The
// frame asks once per reading and tells the run's start, stop and end: nothing else decides, so
// nothing of one run is left over for the next. The run also keeps the reading the displays
// recompute from (a TARE, a language, a unit or a sign): after its end that is its last row's.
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

    // A reading as the sensor gave it: both channels in sensor units and the kind the second was
    // read in (0: none yet).
    struct SReading
    {
        double channel[2] = {0.0, 0.0};
        int secondKind = 0;
        // A row's measurands as the display filters gave them, in sensor units before sign and
        // tare (the power in the units of its product): the values its file holds. A recompute
        // after the end starts from these, not from the unfiltered channels.
        double filtered[4] = {0.0, 0.0, 0.0, 0.0};
        bool hasFiltered[4] = {false, false, false, false};
    };

    // A run begins; the reading being taken, if any, is its first row. rowLimit rows end it.
    void Begin(uint64_t rowLimit = kNoRowLimit);
    // The rows end with the reading being taken: those after it are no rows. Outside a run it
    // does nothing.
    void EndAfterThisReading();
    // The measurement ended, whichever way: readings are readings again. The reading the displays
    // recompute from stays the last row's until a reading is shown again.
    void Clear();

    // Classifies the reading that arrives. A stream's record that comes when no stream runs
    // (streamTail) is the tail of one that ended: neither a row nor shown. Every reading but one
    // past the rows becomes the one the displays recompute from.
    void TakeReading(const SReading& reading, bool streamTail = false);
    EReading Reading() const { return m_eReading; }
    const SReading& ShownReading() const { return m_sShown; }
    // The display filter's output for a measurand of the row being taken.
    void NoteFiltered(int index, double sensorUnits);
    // The end shows a measurand's last row as stored (with a rate reduction the average of its
    // values): the displays recompute from it.
    void TakeStoredRow(int index, double sensorUnits)
    {
        m_sShown.filtered[index] = sensorUnits;
        m_sShown.hasFiltered[index] = true;
    }
    // The run's last row is left out of its file (a silent stream may have cut it): the displays
    // recompute from the reading before it.
    void TakeBackLastRow() { m_sShown = m_sBeforeShown; }
    // A run that ended without a row: the displays recompute from what they showed before it.
    void TakeBackShown(const SReading& reading) { m_sShown = reading; }
    // The readings the run handed on as rows, the one a stop fired on included.
    uint64_t PointsTaken() const { return m_uPoints; }
    void NotePoint() { ++m_uPoints; }
    bool IsAfterRows() const { return m_eReading == EReading::AfterRows; }
    bool IsRunning() const { return m_ePhase == EPhase::Rows; }
    // The run's rows have ended (a stop condition or the row limit); its end is still to come.
    bool HaveRowsEnded() const { return m_ePhase == EPhase::Ended; }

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
    uint64_t m_uPoints = 0;
    bool m_bStopReadingHeld = false;
    SReading m_sShown;
    SReading m_sBeforeShown;
};
