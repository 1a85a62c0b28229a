import QtQuick
import Norvo

// The prompt library with no own prompts.
PromptsPage {
    ownModel: ListModel {}
}
