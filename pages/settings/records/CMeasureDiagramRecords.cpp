/*
 * Keeps the measurement page's options and run state, with SetDefaults as the common fallback for
 * construction, a refused load and a failed start-up check. Loading comes before that check, which
 * tests the record in memory.
 */
#include "CMeasureDiagramRecords.h"

#include "StoredRecord.h"

namespace
{
const char* const MEASURE_DIAGRAM_RECORD = "MeasureDgrmStruct";
}

CMeasureDiagramRecords::CMeasureDiagramRecords()
    : m_psMsureDgrm(std::make_unique<MeasureDgrmRunState>()),
      m_psMeasureDgrmStruct(std::make_unique<MeasureDgrmStruct>())
{
    SetDefaults();
}

CMeasureDiagramRecords::~CMeasureDiagramRecords() = default;

void CMeasureDiagramRecords::SetDefaults()
{
    // A fresh state takes over the flags to keep, so a field added later is reset without further
    // code. The content is assigned, not the pointer, so the shared object stays the same.
    MeasureDgrmRunState kept;
    kept.bTrggrWasActivLastTime = m_psMsureDgrm->bTrggrWasActivLastTime;
    kept.bEnableParameterSets = m_psMsureDgrm->bEnableParameterSets;
    kept.bEnableAngleZeroBoxes = 1;
    *m_psMsureDgrm = kept;

    m_psMeasureDgrmStruct->bSetAngleZeroAtStart = 0;
    m_psMeasureDgrmStruct->bSetAngleZeroAtStop = 0;
    m_psMeasureDgrmStruct->bTrggrAutoRepeat = 0;
}

bool CMeasureDiagramRecords::ReadSettingsFromRegistry(const CSettingsStore& store, bool versionCurrent)
{
    if (versionCurrent && ReadRecord(store, MEASURE_DIAGRAM_RECORD, *m_psMeasureDgrmStruct))
        return true;
    SetDefaults();
    return false;
}

void CMeasureDiagramRecords::WriteSettingsToRegistry(CSettingsStore& store)
{
    // Has to come before WriteRecord, so that the stored image carries check words matching its
    // fields.
    StoreRecordCheckWords(*m_psMeasureDgrmStruct);
    WriteRecord(store, MEASURE_DIAGRAM_RECORD, *m_psMeasureDgrmStruct);
}

bool CMeasureDiagramRecords::CheckRecordAtStartUp()
{
    if (VerifyRecordCheckWords(*m_psMeasureDgrmStruct))
        return true;
    SetDefaults();
    return false;
}
