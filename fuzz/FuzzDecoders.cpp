// The decoders of the long status and the seven configuration blocks on any reply: short, long,
// damaged or with fields out of every table.

#include "FuzzTargets.h"

#include "CVarnholt_Send.h"

// Passes one reply through every decoder in turn, feeding decoded bytes into the lookups that take
// them, then writes the calibration values into a frame and checks that the frame survives the
// trip over the wire format.
void FuzzDecoders(const uint8_t* data, size_t size)
{
    // The explicit length keeps zero bytes inside the reply.
    const CString reply(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int check = CVarnholt_Send::VarnSend_CheckBlock(reply);
    (void)check;

    BYTE b[13] = {};
    CString trace;
    const bool decoded =
        CVarnholt_Send::VarnSend_DecodeStatusLong(reply, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6],
                                                  &b[7], &b[8], &b[9], &b[10], &b[11], &b[12], &trace);
    // Length alone decides whether the long status is accepted, whatever the bytes hold.
    FUZZ_CHECK(decoded == (reply.GetLength() >= VARN_LEN_STATUS_LONG));
    for (int offset : {0, 1000, 2000, 3000, 4000})
        CVarnholt_Send::VarnSend_GetDeviceName(b[8], b[9], b[5], b[4], offset);

    // These start at zero because the lookups below use them whatever the readers made of the
    // reply.
    DWORD model = 0, serial = 0, code = 0, code2 = 0, op13 = 0, op15 = 0;
    int64_t date = 0;
    std::tm tm = {};
    BYTE x[12] = {};
    double value = 0.0, value2 = 0.0;
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorHeader(reply, &model, &serial);
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorHardware(reply, &date, &tm, &x[0], &x[1]);
    CString text;
    int index = 0;
    DWORD pulses = 0;
    // Must stay ahead of the operation block, which is handed the same x[1] as an output.
    CVarnholt_Send::VarnSend_DecodePulsesPerRev(text, x[1], &index, &pulses);
    CVarnholt_Send::VarnSend_ReadBlockGetContentStatorOperation(reply, &date, &tm, &x[0], &x[1], &x[2], &x[3],
                                                                &x[4], &x[5], &x[6], &op13, &op15);
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorHeader(reply, &model, &serial, &x[0], &x[1], &code,
                                                            &value, &x[2], &x[3], &code2, &value2, &x[4]);
    double classValue = 0.0;
    // Takes x[2] as the rotor header call left it; the array is shared between the blocks, so
    // moving this call changes what it tests.
    CVarnholt_Send::VarnSend_DecodeAccuracyClass(text, x[2], &index, &classValue);
    CVarnholt_Send::VarnSend_DecodeCodedDecimal(text, code);
    CVarnholt_Send::VarnSend_CodedDecimalValue(code2);
    CalibFields calib;
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibFactory(reply, calib);
    // Reads into the same calib as the factory block, and the write below takes its values from
    // there.
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorCalibUser(reply, calib);
    CString text1, text2;
    CVarnholt_Send::VarnSend_ReadBlockGetContentRotorOperation(reply, &date, &tm, &text1, &text2);
    // The texts come from a 32-byte block: they cannot be longer than it.
    FUZZ_CHECK(text1.GetLength() + text2.GetLength() <= VARN_BLOCK_SIZE);

    // Whatever was read, writing it back into a block frame makes a frame that passes the checks.
    CVarnholt_Send send;
    CString frame = CVarnholt_Send::VarnSend_PadFrame(reply);
    // The order matters: the padded reply becomes a block frame, the calibration fields go into
    // it, and only then is it finished into wire.
    send.VarnSend_PrepareBlockFrame(frame, 0x83);
    CVarnholt_Send::VarnSend_WriteBlockSetContentRotorCalibUser(
        frame, &calib.tDate, &calib.uGain1Raw, &calib.iOffset1, &calib.uGain2Raw, &calib.iOffset2,
        &calib.uFactor1Raw, &calib.uFactor2Raw, &calib.uWord17, &calib.uWord19, &calib.uUncertaintyRaw,
        &calib.uValue23Raw);
    CString wire;
    send.VarnSend_FinishBlockFrame(wire, frame, false);
    // The expected length limits what the de-stuffing returns, so it is set before the frame is
    // undone and checked.
    send.VarnSend_SetExpectedLength(VARN_LEN_BLOCK_FRAME);
    FUZZ_CHECK(CVarnholt_Send::VarnSend_CheckReply(send.VarnSend_DeStuffReply(wire)) == 0);
}
