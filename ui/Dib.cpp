/*
 * Loads a bitmap file whole into memory, has CBmpFile decode first its headers and then its
 * pixels, and stretches the result onto the page. PrintDib depends on LoadDib, which depends on
 * ReadDibHeader.
 */
#include "Dib.h"

#include "CPageState.h"

#include <fstream>
#include <iterator>

bool ReadDibHeader(const std::vector<uint8_t>& file, CBmpInfo& info)
{
    return CBmpFile::DecodeInfo(file.data(), file.size(), info);
}

bool LoadDib(const CString& fileName, CDib& dib)
{
    std::ifstream in(fileName.GetString(), std::ios::binary);
    if (!in)
        return false;
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;
    // Decoded into a local and moved out last, so a refused file leaves the caller's dib as it
    // was.
    CDib read;
    if (!ReadDibHeader(file, read.info) || !CBmpFile::Decode(file.data(), file.size(), read.image))
        return false;
    dib = std::move(read);
    return true;
}

void PrintDib(CPageState* ps)
{
    if (!ps || !ps->m_pDC)
        return;
    CDib dib;
    if (!LoadDib(ps->m_strText, dib))
        return;
    const CRect target(ps->m_iLeft, ps->m_iTop, ps->m_iRight, ps->m_iBottom);
    ps->m_pDC->Escape(SET_BOUNDS, sizeof target, &target, nullptr);
    ps->m_pDC->StretchDIBits(target.left, target.top, target.Width(), target.Height(), 0, 0, dib.image.width,
                             dib.image.height, dib.image, DIB_RGB_COLORS, SRCCOPY);
}
