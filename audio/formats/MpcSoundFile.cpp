/*
 * Ties a Musepack file to its decoding reader and passes that reader to a writer's Musepack entry.
 */
#include "audio/formats/MpcSoundFile.h"

#include "audio/formats/MpcReader.h"

MpcSoundFile::MpcSoundFile(std::u16string_view path) : SoundFile(kFormatMpc, path, std::make_unique<MpcReader>(path)) {}

bool MpcSoundFile::connect_to(SoundFileTarget& writer) { return writer.accept_mpc(get_reader()); }
