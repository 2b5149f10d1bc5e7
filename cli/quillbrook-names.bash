# Bash completion for quillbrook-names: its options, the values of those that
# take a word, the categories the program lists, and files for --names-file.
_quillbrook_names() {
    local current=${COMP_WORDS[COMP_CWORD]}
    local previous=${COMP_WORDS[COMP_CWORD - 1]}
    local words=''
    COMPREPLY=()

    # --option=value is split by bash at the "=".
    if [ "$current" = "=" ]; then
        current=''
    elif [ "$previous" = "=" ] && [ "$COMP_CWORD" -ge 2 ]; then
        previous=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    case $previous in
    --shape) words='given surname full initial' ;;
    -g | --gender) words='male female either' ;;
    --format) words='text csv tsv json jsonl' ;;
    -c | --category) words=$("${COMP_WORDS[0]}" --list-categories 2>/dev/null) ;;
    --names-file)
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$current"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    -n | --count | --seed) return ;;
    *)
        words='--count --shape --gender --category --names-file --seed --unique --format
               --bom --list-categories --help --version'
        ;;
    esac
    COMPREPLY=($(compgen -W "$words" -- "$current"))
}
complete -F _quillbrook_names quillbrook-names
