/*
 * Derives the record layout of a parameter set from the template text itself: an offset is found
 * by counting the field declarations above a line, and a key is cut out of the declaration. The
 * reverse lookup tries each line through the forward one, so both directions agree without a
 * second table. Two further functions turn a field's text into its stored bytes and back.
 */
#include "ParameterSetTemplate.h"

#include "platform/CodePage1252.h"

#include <cstring>

// The declarations are matched as plain text, so "char ", "[iSz_32];" and "[iSz_256];" must keep
// this exact spelling. Inserting, removing or moving a field shifts the offset of each field
// behind it, and records already stored would then be read at the wrong places.
const char* const ParameterSetTemplate[PARAMSET_TEMPLATE_LINES] = {
    "<*00*>\tstruct sMeasureAdjust {",
    "<*01*>    \tchar KindOfThis[iSz_32];",
    "<*02*>\t\tchar MeasureRate[iSz_32];",
    "<*03*>\t\tstruct sDisplay {",
    "<*04*>\t\t\tchar Decimal_places[iSz_32];",
    "<*05*>\t\t\tchar Units[iSz_32];",
    "<*06*>\t\t\tchar Averages[iSz_32];",
    "<*07*>\t\t\tchar Signs[iSz_32];",
    "<*08*>\t\t} Display;",
    "<*09*>\t\tstruct sTrigger {",
    "<*10*>\t\t\tchar Start_Source[iSz_32];",
    "<*11*>\t\t\tchar Start_Direction[iSz_32];",
    "<*12*>\t\t\tchar Start_Value[iSz_32];",
    "<*13*>\t\t\tchar Start_Time[iSz_32];",
    "<*14*>\t\t\tchar Stop_Source[iSz_32];",
    "<*15*>\t\t\tchar Stop_Direction[iSz_32];",
    "<*16*>\t\t\tchar Stop_Value[iSz_32];",
    "<*17*>\t\t\tchar Stop_TimeOrCount[iSz_32];",
    "<*18*>\t\t} Trigger;",
    "<*19*>\t\tstruct sIONIO {",
    "<*20*>\t\t\tchar Measurand_1[iSz_32];",
    "<*21*>\t\t\tchar Cond_1_Low[iSz_32];",
    "<*22*>\t\t\tchar Cond_1_High[iSz_32];",
    "<*23*>\t\t\tchar Measurand_2[iSz_32];",
    "<*24*>\t\t\tchar Cond_2_Low[iSz_32];",
    "<*25*>\t\t\tchar Cond_2_High[iSz_32];",
    "<*26*>\t\t} IONIO;",
    "<*27*>\t} MeasureAdjust;",
    "<*28*>\tstruct sMeasureAndDia {",
    "<*29*>\t\tchar AutorepeatTrigger[iSz_32];",
    "<*30*>\t\tchar Start_SetAngleToZero[iSz_32];",
    "<*31*>\t\tchar Stop_SetAngleToZero[iSz_32];",
    "<*32*>\t} MeasureAndDia;",
    "<*33*>\tstruct sDocumentation {",
    "<*34*>\t\tstruct sOutValues {",
    "<*35*>\t\t\tchar KindOfStore[iSz_32];",
    "<*36*>\t\t\tchar Prefix[iSz_32];",
    "<*37*>\t\t} OutValues;",
    "<*38*>\t\tstruct sOutIONIO {",
    "<*39*>\t\t\tchar KindOfStore[iSz_32];",
    "<*40*>\t\t\tchar Prefix[iSz_32];",
    "<*41*>\t\t} OutIONIO;",
    "<*42*>\t\tstruct sOutDia {",
    "<*43*>\t\t\tchar KindOfStore[iSz_32];",
    "<*44*>\t\t\tchar Prefix[iSz_32];",
    "<*45*>\t\t} OutDia;",
    "<*46*>\t\tstruct sShowDetails {",
    "<*47*>\t\t\tchar ShowHeadline[iSz_32];",
    "<*48*>\t\t\tchar ShowAddress[iSz_32];",
    "<*49*>\t\t\tchar ShowUncertainity[iSz_32];",
    "<*50*>\t\t\tchar ShowComment[iSz_32];",
    "<*51*>\t\t\tchar ShowDateAndTime[iSz_32];",
    "<*52*>\t\t\tchar ShowPhysUnit[iSz_32];",
    "<*53*>\t\t} ShowDetails;",
    "<*54*>\t\tchar Dir_MeasureValues[iSz_256];",
    "<*55*>\t\tchar Dir_IONIO[iSz_256];",
    "<*56*>\t\tchar Dir_Diagramm[iSz_256];",
    "<*57*>\t\tchar Headline[iSz_256];",
    "<*58*>\t\tchar Address[iSz_256];",
    "<*59*>\t\tchar Comment[iSz_256];",
    "<*60*>\t} Documentation;",
    "<*61*>\tstruct sTriggerAddRoutines {",
    "<*62*>\t\t\tchar OnStart[iSz_256];",
    "<*63*>\t\t\tchar OnStop[iSz_256];",
    "<*64*>\t} TriggerAddRoutines;",
};

bool ParameterSetFieldOf(int line, int* offset, int* width)
{
    // Group lines hold no "char " and leave offset and width untouched, so callers must look at
    // the result first.
    if (line < 0 || line >= PARAMSET_TEMPLATE_LINES || !std::strstr(ParameterSetTemplate[line], "char "))
        return false;
    int narrow = 0, wide = 0;
    for (int i = 0; i < line; ++i)
    {
        narrow += std::strstr(ParameterSetTemplate[i], "[iSz_32];") != nullptr;
        wide += std::strstr(ParameterSetTemplate[i], "[iSz_256];") != nullptr;
    }
    *offset = narrow * 32 + wide * 256;
    *width = std::strstr(ParameterSetTemplate[line], "[iSz_256];") ? 256 : 32;
    return true;
}

CString ParameterSetKeyAt(int offset)
{
    for (int line = 0; line < PARAMSET_TEMPLATE_LINES; ++line)
    {
        int at = 0, width = 0;
        if (!ParameterSetFieldOf(line, &at, &width) || at != offset)
            continue;
        // Takes what stands between "char " and the bracket. Keys such as "Prefix" and
        // "KindOfStore" occur in several groups, so the offset, not the key, identifies a field.
        const char* key = std::strstr(ParameterSetTemplate[line], "char ") + 5;
        return CString(std::string(key, std::strcspn(key, "[")));
    }
    return CString();
}

std::string ParameterSetFieldBytes(const CString& text)
{
    std::string bytes;
    // The result is neither cut nor padded to the field width; that is left to the caller.
    if (!Cp1252OfUtf8(text, bytes))
        bytes = text.str();
    return bytes;
}

CString ParameterSetFieldText(std::string_view bytes)
{
    return CString(TextOfFileBytes(bytes));
}
