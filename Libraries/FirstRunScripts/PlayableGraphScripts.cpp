/*
 * Start drives mixer nodes through the playable API in one fixed sequence and logs each result,
 * read-back or exception text, so every step depends on the graph the earlier ones left behind. It
 * keeps two handles in fields: an input of a destroyed mixer and the partner of a destroyed loop.
 * Update reads them on its second call to report what became of nodes that were not destroyed
 * directly. Calls that may throw mostly run inside a helper that logs the managed exception and
 * lets the sequence go on.
 */
#include "Libraries/FirstRunScripts/PlayableGraphScripts.h"

#include <cstdio>
#include <string>

#include "Libraries/NorvaEngine/Debug.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/String.h"

namespace FirstRun
{
namespace
{
using NorvaEngine::GenericMixerPlayable;
using NorvaEngine::Playable;
using NorvaEngine::Playables;
using NorvaEngine::PlayState;

void PlayableSay(const std::string& text)
{
    NorvaEngine::Debug::Log(trx::String::FromUtf8("Playables " + text));
}

// Fixed to three decimals, so 0.25 is logged as 0.250 and -2 as -2.000. snprintf cuts a longer
// number off at 31 characters.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    return text;
}

std::string Bool(bool value)
{
    return value ? "true" : "false";
}

// Joins the weights in port order with single spaces, as in "0.250 1.000". A node without inputs
// gives an empty string.
std::string Weights(Playable playable)
{
    std::string text;
    for (int32_t i = 0; i < playable.get_inputCount(); ++i)
        text += (i == 0 ? "" : " ") + Number(playable.GetInputWeight(i));
    return text;
}

// Runs the step and logs the exception it raises, by class and message.
template<class Step>
void Caught(const std::string& what, Step&& step)
{
    // Only a managed exception is caught here; any other C++ exception passes through and ends the
    // calling method.
    try
    {
        step();
        PlayableSay(what + ": no exception");
    }
    catch (const trx::ManagedThrow& thrown)
    {
        const trx::Class* klass = thrown.Get()->GetClass();
        PlayableSay(what + ": " + GetManagedClassName(klass) + ": " + trx::GetExceptionMessageUtf8(thrown.Get()));
    }
}
} // namespace

void PlayableGraphProbe::Start()
{
    // This handle is never assigned a node. It serves again further down as the source of a
    // connection.
    Playable none;
    PlayableSay("default valid " + Bool(none.IsValid()));
    Caught("default inputCount", [&] { none.get_inputCount(); });

    GenericMixerPlayable mixer = GenericMixerPlayable::Create();
    Playable root = GenericMixerPlayable::op_Implicit(mixer);
    PlayableSay("mixer valid " + Bool(mixer.IsValid()) + " inputs " + std::to_string(root.get_inputCount()) + " outputs " + std::to_string(root.get_outputCount()) +
        " output 0 valid " + Bool(root.GetOutput(0).IsValid()));

    Playable a = GenericMixerPlayable::op_Implicit(GenericMixerPlayable::Create());
    Playable b = GenericMixerPlayable::op_Implicit(GenericMixerPlayable::Create());
    Playable c = GenericMixerPlayable::op_Implicit(GenericMixerPlayable::Create());
    const int32_t first = mixer.AddInput(a);
    const int32_t second = mixer.AddInput(b);
    const int32_t third = mixer.AddInput(c);
    PlayableSay("added ports " + std::to_string(first) + " " + std::to_string(second) + " " + std::to_string(third) + " inputs " + std::to_string(root.get_inputCount()) +
        " weights " + Weights(root));
    // The same link is checked from both ends: from the input up to the mixer, and from the
    // mixer's port 1 down to b.
    PlayableSay("a output is mixer " + Bool(Playable::op_Equality(a.GetOutput(0), root)) + ", input 1 is b " + Bool(Playable::op_Equality(root.GetInput(1), b)));

    root.SetInputWeight(0, 0.25f);
    root.SetInputWeight(1, -2.0f);
    PlayableSay("weights after 0.25 and -2 " + Weights(root));
    // Three inputs exist, so port 5 is out of range. The write runs inside Caught, while the read
    // of port 7 below does not: an exception from that read would end Start.
    Caught("weight of input 5", [&] { root.SetInputWeight(5, 1.0f); });
    PlayableSay("weight read out of range " + Number(root.GetInputWeight(7)));

    trx::Array<Playable>* two = trx::Array<Playable>::New(2);
    two->Data()[0] = a;
    two->Data()[1] = b;
    // Each change is made before the line that reports on it is built: the
    // operands of a chain of string additions may be evaluated in any order.
    const bool setTwo = mixer.SetInputs(two);
    PlayableSay("set two inputs " + Bool(setTwo) + " weights " + Weights(root) + " input 2 valid " + Bool(root.GetInput(2).IsValid()));

    // The same connection is tried here and again after the Disconnect of root's input 1, the
    // place b had in the array. Comparing the two results shows what the Disconnect changed for b.
    const bool connectedAgain = Playables::Connect(b, c, 0, -1);
    PlayableSay("connect b again " + Bool(connectedAgain) + " c inputs " + std::to_string(c.get_inputCount()));
    Playables::Disconnect(root, 1);
    PlayableSay("after disconnect inputs " + std::to_string(root.get_inputCount()) + " input 1 valid " + Bool(root.GetInput(1).IsValid()) + " weight " +
        Number(root.GetInputWeight(1)));
    const bool connectedToC = Playables::Connect(b, c, 0, -1);
    PlayableSay("connect b to c " + Bool(connectedToC) + " c inputs " + std::to_string(c.get_inputCount()));

    root.set_duration(2.5);
    root.set_time(1.5);
    // Only root is paused. The line below also reads the state of a, which shows whether the pause
    // reached an input.
    root.set_state(PlayState::Paused);
    PlayableSay("duration " + Number(root.get_duration()) + " time " + Number(root.get_time()) + " state " + std::to_string(int32_t(root.get_state())) + " input state " +
        std::to_string(int32_t(a.get_state())));

    // Boxing makes a new object, so Equals can report true only by comparing what the handles
    // hold, not object identity.
    PlayableSay("inputs array " + std::to_string(root.GetInputs()->Length()) + " equals self " + Bool(root.Equals(BoxManagedValue(trx::ClassOf<Playable>(), &root))));
    trx::Object* cast = Playables::CastTo(GetManagedClassTypeObject(trx::ClassOf<Playable>()), root);
    PlayableSay("cast to Playable " + Bool(cast != nullptr && trx::IsInstanceOf(cast, trx::ClassOf<Playable>())));
    // The node was created as a GenericMixerPlayable, but root is the Playable that op_Implicit
    // returned, so this cast names another class than the handle's own.
    Caught("cast to GenericMixerPlayable", [&] { Playables::CastTo(GetManagedClassTypeObject(trx::ClassOf<GenericMixerPlayable>()), root); });

    Caught("connect default source", [&] { Playables::Connect(none, c, 0, -1); });
    // The copy is taken before Destroy so that two handles name one node. The calls after it go
    // through the copy and show whether destruction through one handle is seen by the other.
    Playable copy = root;
    root.Destroy();
    PlayableSay("destroyed valid " + Bool(root.IsValid()) + " copy valid " + Bool(copy.IsValid()) + " input a valid " + Bool(a.IsValid()));
    Caught("destroyed inputCount", [&] { copy.get_inputCount(); });
    Caught("connect destroyed source", [&] { Playables::Connect(copy, c, 0, -1); });
    Caught("destroy again", [&] { copy.Destroy(); });
    // The local a ends with Start, so the handle is kept in a field for Update to read later.
    destroyedInput = a;

    // Only the Playable form of c was kept, so it is wrapped as a mixer again to reach
    // RemoveAllInputs.
    const bool removedAll = GenericMixerPlayable{c}.RemoveAllInputs();
    PlayableSay("remove all inputs " + Bool(removedAll) + " c inputs " + std::to_string(c.get_inputCount()) + " input 0 valid " + Bool(c.GetInput(0).IsValid()));
    c.Destroy();

    // Two mixers wired into each other: the time and the state are passed
    // round the loop only to the depth bound, and destroying one takes the
    // other with it.
    Playable p = GenericMixerPlayable::op_Implicit(GenericMixerPlayable::Create());
    Playable q = GenericMixerPlayable::op_Implicit(GenericMixerPlayable::Create());
    // The first argument is the source: p feeds q, then q feeds p. That is why input 0 of p is
    // compared with q below.
    const bool forth = Playables::Connect(p, q, 0, -1);
    const bool back = Playables::Connect(q, p, 0, -1);
    p.set_time(3.0);
    p.set_state(PlayState::Paused);
    PlayableSay("loop connected " + Bool(forth) + " " + Bool(back) + " p input is q " + Bool(Playable::op_Equality(p.GetInput(0), q)) + " q state " +
        std::to_string(int32_t(q.get_state())));
    p.Destroy();
    PlayableSay("loop destroyed p valid " + Bool(p.IsValid()));
    // Only p was destroyed by a direct call, so q is the handle that shows whether the loop took
    // its partner along.
    loopPartner = q;
}

void PlayableGraphProbe::Update()
{
    // Counted before the test, so the first Update sees 1 and returns, the second reports, and
    // later ones return again.
    ++frames;
    if (frames != 2)
        return;
    // The destroyed mixer took its inputs with it at the next phase start.
    PlayableSay("frame 2 destroyed input valid " + Bool(destroyedInput.IsValid()));
    Caught("frame 2 destroyed input time", [&] { destroyedInput.get_time(); });
    PlayableSay("frame 2 loop partner valid " + Bool(loopPartner.IsValid()));
}
} // namespace FirstRun

TRX_DEFINE_CLASS(FirstRun::PlayableGraphProbe)
